/* The runtime entries the histogram application calls, declared as the
   compiled code sees them: objects, arrays and strings are handles, every
   routine is cdecl, and each is linked by its name. */
#ifndef RUNTIMEENTRIES_H
#define RUNTIMEENTRIES_H

/* Strings, objects and arrays are opaque to the application, which only passes them between
   entries. */
typedef struct StringRecord StringRecord;
typedef struct ObjectHeader* ObjectHandle;
/* ArrayHandle is the same pointer type as ObjectHandle, so the compiler cannot tell an array from
   an object. */
typedef struct ObjectHeader* ArrayHandle;

/* Window1's own fields follow the fields of the runtime's Window class. */
#define WINDOW1_FIELDS_OFFSET 120

void RuntimeInit(const unsigned char* applicationRecord);
void RuntimeRun(void);
/* instanceSlot is where the runtime can record the instance; Window1Instance passes
   &kWindow1Instance and NewWindow1 passes 0. */
ObjectHandle RuntimeCreateWindow(const unsigned char* description, ObjectHandle* instanceSlot);
/* Object and string references are counted: the callers here pair each lock, or each handle they
   get, with one unlock. */
ObjectHandle RuntimeLockObject(ObjectHandle object);
void RuntimeUnlockObject(ObjectHandle object);
void RuntimeNilObject(void);
void RuntimeLockString(StringRecord* s);
void RuntimeUnlockString(StringRecord* s);
/* The result is a new string; callers still release the operands they own, as Join and Append do. */
StringRecord* RuntimeAddString(StringRecord* a, StringRecord* b);
void RuntimeStackCheck(void);
/* The histogram calls this once per loop iteration so the runtime gets a turn during long work. */
void RuntimeBackgroundTask(void);

ObjectHandle RuntimeControlFetch(ObjectHandle window, StringRecord* name);
ObjectHandle RuntimeControlReference(ObjectHandle window, StringRecord* name);
void RuntimeControlRefresh(ObjectHandle control);
ObjectHandle RuntimeMenuReference(StringRecord* name);
void RuntimeEnableMenu(ObjectHandle item);

ArrayHandle RuntimeCreateArray(void);
/* upper is the last valid index: the benchmark passes kCounters - 1 for kCounters counters. */
ArrayHandle RuntimeArrayCreateAddIndex(ArrayHandle array, int lower, int upper);
int RuntimeDirectReadIntArray(ArrayHandle array, int index);
void RuntimeDirectWriteIntArray(ArrayHandle array, int index, int value);
void RuntimeDisposeIntArray(ArrayHandle array);

/* All conversions between integer and floating point go through these two entries, with no C
   conversions used. */
int FPToInt(double x);
double IntToFP(int n);
double RuntimeSqrt(double x);
StringRecord* StringStr(double x);
double StringVal(StringRecord* s);

int RuntimeRGB(int red, int green, int blue);
void RuntimeGraphicsFillRect(ObjectHandle g, int x, int y, int width, int height);
void RuntimeGraphicsDrawString(ObjectHandle g, StringRecord* text, int x, int y, int wrapWidth);
/* The parameter argument is 0 for these calls, or a field offset such as TEXT_PARAMETER and
   CURSOR_PARAMETER. */
void graphicsForeColorSetter(ObjectHandle g, int parameter, int color);
int ctlPosGetter(ObjectHandle control, int index);
void staticCaptionSetter(ObjectHandle control, int parameter, StringRecord* text);
void windowTitleSetter(ObjectHandle window, int parameter, StringRecord* title);
void formMouseCursorSetter(ObjectHandle window, int parameter, ObjectHandle cursor);
ObjectHandle getWatchCursor(void);
ObjectHandle getIBeamCursor(void);
ObjectHandle getArrowCursor(void);

/* The histogram treats a nil result as no file chosen. */
ObjectHandle RuntimeGetOpenFolderItem(StringRecord* fileTypes);
ObjectHandle RuntimeGetFolderItem(StringRecord* path);
StringRecord* fileNameGetter(ObjectHandle item, int parameter);
ObjectHandle FolderItemOpenTextFile(ObjectHandle item);
ObjectHandle FolderItemCreateTextFile(ObjectHandle item);
StringRecord* TextInputStreamReadLine(ObjectHandle stream);
/* The histogram's read loop ends when this returns nonzero. */
unsigned char TextInputStreamEOF(ObjectHandle stream, int parameter);
void TextInputStreamClose(ObjectHandle stream);
void TextOutputStreamWriteLine(ObjectHandle stream, StringRecord* line);
void TextOutputStreamClose(ObjectHandle stream);

#endif
