/* newtonlink's objects, cursors, stores and soups against the simulated
   device (the in-process "sim" tool; over TCP to the simulator program when
   NEWTON_TEST_PORT names the port it dials, where only the soup walk runs):
   makers and type tests, slots, edits, the registry's lifetimes, printing,
   flattening, classes, store and soup methods, cursors, and a walk over a
   soup of many entries. One "name=value" line per check. */
#include "newton_methods.h"

#include "../../support/appcode/decimal.h"

/* ResultPath gives the file the check lines go to, and PluginList returns the plugin table
   kPlugins to whatever loads this image. */
extern const char kPlugins[];
const char* ResultPath(void) { return "result.txt"; }
const void* PluginList(void) { return kPlugins; }

/* GetEnvironmentVariableA is the Win32 call. It returns the length copied without the terminator,
   the size needed including the terminator when the buffer is too small, or 0 when the variable is
   absent; EnvNumber handles all three. */
unsigned __attribute__((stdcall)) GetEnvironmentVariableA(const char* name, char* buffer, unsigned size);

/* Class numbers for RuntimeNewObject. The errors class becomes each session's handler, the printer
   class receives Object_Print's chunks, and the I/O class serves as both writer and reader for
   Flatten and Unflatten. */
enum { kMyErrorsClass = 3, kMyPrinterClass = 5, kMyIOClass = 7 };
/* Each macro supplies the fixed trailing param its getter gets in these checks, so the calls read
   as one-argument calls. */
#define TYPE(o) Object_Type((o), 24)
#define LENGTH(o) Object_Length((o), 28)
#define ERROR(s) Session_Error((s), 12)

/* The session every helper below builds its objects in. CheckOrphanCursors swaps it for a second
   session and then puts it back, and OverTcp sets it from its own pipe. */
static ObjectHandle session;

/* ---- the error handler ---- */
static int32_t errorCalls, lastSafe = -1;
/* Counts every report the handler receives and keeps the last safe flag. lastSafe starts at -1, so
   reading it before any report prints -1. */
void OnError(ObjectHandle self, ObjectHandle s, StringHandle info, uint8_t safe) {
    ++errorCalls;
    lastSafe = safe;
}

/* ---- the printer: chunks appended to a text ---- */
static char printed[512];
/* printedLength stops at the 512-byte buffer. Characters beyond that are dropped, while printCalls
   still counts each chunk. */
static int32_t printedLength, printCalls;
/* A text's characters start at text[1], the same offset Same reads. A null chunk adds nothing but
   is still counted. */
int32_t OnPrint(ObjectHandle self, StringHandle chunk) {
    ++printCalls;
    for (int32_t i = 0; chunk && i < chunk->length && printedLength < (int32_t)sizeof printed; ++i)
        printed[printedLength++] = (char)chunk->text[1 + i];
    return 0;
}

/* ---- the binary handler: Write appends to a buffer, Read takes from it ---- */
static uint8_t flat[4096];
/* flatLength is how far Write has filled flat, and flatAt is how far Read has consumed it. The
   cut-stream check rewrites both. */
static int32_t flatLength, flatAt;
/* Appends n bytes from the block. Bytes beyond the 4096-byte buffer are dropped, and Write still
   returns 0. */
int32_t OnIOWrite(ObjectHandle self, ObjectHandle data, int32_t n) {
    const uint8_t* p = (const uint8_t*)memoryBlockGetPtr(data);
    for (int32_t i = 0; i < n && flatLength < (int32_t)sizeof flat; ++i) flat[flatLength++] = p[i];
    return 0;
}
/* When fewer than n unread bytes remain, returns -1 without copying anything. Otherwise it copies
   and advances flatAt, so successive reads walk the buffer in order. */
int32_t OnIORead(ObjectHandle self, ObjectHandle data, int32_t n) {
    uint8_t* p = (uint8_t*)memoryBlockGetPtr(data);
    if (flatAt + n > flatLength) return -1;
    for (int32_t i = 0; i < n; ++i) p[i] = flat[flatAt++];
    return 0;
}

/* Compares length first, then character by character. s is released in every case, so callers pass
   fresh results straight in. A null s counts as length 0. */
static int Same(StringHandle s, const char* text) {
    int n = 0;
    while (text[n]) ++n;
    int same = (s ? s->length : 0) == n;
    for (int i = 0; same && i < n; ++i) same = s->text[1 + i] == text[i];
    ReleaseText(s);
    return same;
}
/* Str and Sym turn C text into a string or symbol object of the current session and release the
   temporary text. The caller owns the object returned. */
static ObjectHandle Str(const char* text) {
    StringHandle t = Make(text);
    ObjectHandle o = Session_NewString(session, t);
    ReleaseText(t);
    return o;
}
static ObjectHandle Sym(const char* text) {
    StringHandle t = Make(text);
    ObjectHandle o = Session_NewSymbol(session, t);
    ReleaseText(t);
    return o;
}
/* Named looks a slot up by name. The caller releases the slot object it returns, and a null answer
   means no such slot or a refused call. */
static ObjectHandle Named(ObjectHandle o, const char* name) {
    StringHandle t = Make(name);
    ObjectHandle slot = Object_SlotNamed(o, t);
    ReleaseText(t);
    return slot;
}
/* Put stores item in the frame without taking over the caller's handle. Callers still release
   their own handle afterwards, as PutInt does. */
static void Put(ObjectHandle frame, const char* name, ObjectHandle item) {
    StringHandle t = Make(name);
    Object_SetFrameSlot(frame, t, item);
    ReleaseText(t);
}
static void PutInt(ObjectHandle frame, const char* name, int32_t v) {
    ObjectHandle i = Session_NewInt(session, v);
    Put(frame, name, i);
    Release(i);
}
static uint8_t Has(ObjectHandle frame, const char* name) {
    StringHandle t = Make(name);
    uint8_t r = Object_HasFrameSlot(frame, t);
    ReleaseText(t);
    return r;
}
/* Consumes o and returns -999 for null, a value no check stores, so a missing slot stands out in
   the output. */
static int32_t IntOf(ObjectHandle o) {
    int32_t v = o ? Object_AsInteger(o) : -999;
    Release(o);
    return v;
}
/* A slot's integer or text; Take... also lets go of the object. */
static int32_t IntAt(ObjectHandle o, const char* name) { return o ? IntOf(Named(o, name)) : -999; }
/* Used on cursor moves and GetEntry results that are read once. A null o gives -999 and nothing is
   released. */
static int32_t TakeIntAt(ObjectHandle o, const char* name) {
    int32_t v = IntAt(o, name);
    Release(o);
    return v;
}
/* Returns 0 both when o or the slot is missing and when the text differs, so a 0 line does not
   tell these cases apart. */
static int TextAt(ObjectHandle o, const char* name, const char* text) {
    ObjectHandle slot = o ? Named(o, name) : 0;
    int same = slot ? Same(Object_AsString(slot), text) : 0;
    Release(slot);
    return same;
}
/* The reported errors of a call: how many, and the session's Error after it. */
static int32_t reportedFrom;
/* Reported never moves the mark, so every Reported line after one Watch counts from that Watch. If
   one report left -50, the line reads "int_as_text=1 -50"; a second Reported right after would
   include that same report. */
static void Watch(void) { reportedFrom = errorCalls; }
static void Reported(const char* name) {
    Text(name, -1);
    Text("=", 1);
    Number(errorCalls - reportedFrom);
    Text(" ", 1);
    Number(ERROR(session));
    Text("\r\n", 2);
}

/* The eleven type tests, one digit each in registration order. */
static void Types(const char* name, ObjectHandle o) {
    /* digits gets an explicit length of 11 when written, so it needs no terminator. The line reads
       name=type, the eleven digits, then the pointer and binary flags run together as two digits,
       and o is released afterwards. */
    const uint8_t tests[11] = {Object_IsFrame(o),  Object_IsArray(o),        Object_IsInt(o),  Object_IsNIL(o),
                               Object_IsTrue(o),   Object_IsString(o),       Object_IsSymbol(o), Object_IsChar(o),
                               Object_IsMagicPointer(o), Object_IsReal(o), Object_IsLBO(o)};
    char digits[12];
    for (int i = 0; i < 11; ++i) digits[i] = (char)('0' + tests[i]);
    Text(name, -1);
    Text("=", 1);
    Number(TYPE(o));
    Text(" ", 1);
    Text(digits, 11);
    Text(" ", 1);
    Number(Object_IsPointerObject(o, 9));
    Number(Object_IsBinaryObject(o, 10));
    Text("\r\n", 2);
    Release(o);
}

/* Makes one object of each kind and prints its type line. Then it reads values back, drives one
   constructed object through the Make forms and Dispose, and probes the emptied and wrongly typed
   object for reports. */
static void CheckValues(void) {
    StringHandle text = Make("xyz"), none = Make(""), cls = Make("points");
    Types("int", Session_NewInt(session, 42));
    Types("string", Str("hello"));
    Types("symbol", Sym("Name"));
    Types("char", Session_NewChar(session, text));
    Types("double", Session_NewDouble(session, 2.5));
    Types("true", Session_NewTrue(session));
    Types("nil", Session_NewNIL(session));
    Types("boolean_true", Session_NewBoolean(session, 1));
    Types("boolean_false", Session_NewBoolean(session, 0));
    Types("frame", Session_NewFrame(session));
    Types("array", Session_NewArray0(session));
    Types("empty", Session_NewObject(session));
    /* A maker the frames library refuses leaves the object empty and says why. */
    Watch();
    /* 1 << 29 is 536870912. */
    Types("int_too_large", Session_NewInt(session, 1 << 29));
    Reported("int_too_large_reported");

    ObjectHandle o = Session_NewInt(session, 42);
    Line("int_value", Object_AsInteger(o));
    Release(o);
    o = Str("hello");
    Line("string_value", Same(Object_AsString(o), "hello"));
    Release(o);
    o = Sym("Name");
    Line("symbol_value", Same(Object_AsString(o), "Name"));
    Release(o);
    o = Session_NewChar(session, text);
    Line("char_value", Same(Object_AsString(o), "x"));
    Release(o);
    /* An empty text makes the character 0. */
    o = Session_NewChar(session, none);
    StringHandle zero = Object_AsString(o);
    Line("char_empty", zero && zero->length == 1 && zero->text[1] == 0);
    ReleaseText(zero);
    Release(o);
    o = Session_NewDouble(session, 2.5);
    /* Scaling by 10 gives 25, so the double shows up in an integer line. */
    Line("double_value", (int32_t)(Object_AsDouble(o) * 10));
    Release(o);
    o = Session_NewTrue(session);
    Line("true_id", Object_ID(o, 0));
    Release(o);
    o = Session_NewNIL(session);
    Line("nil_id", Object_ID(o, 0));
    Release(o);
    /* NewRef has no effect: an empty object. */
    o = Session_NewRef(session, 5);
    Line("ref_type", TYPE(o));
    Line("ref_id", Object_ID(o, 0));
    Release(o);
    o = Session_NewArray1(session, 3);
    Line("array_size", LENGTH(o));
    Release(o);
    o = Session_NewArray2(session, 2, cls);
    Line("array_class_size", LENGTH(o));
    Line("array_class", Object_IsSubClassOf(o, cls));
    Release(o);
    o = Session_NewArray2(session, 2, none);   /* an empty class text is none */
    Line("array_no_class", Object_IsSubClassOf(o, cls));
    Release(o);

    /* The constructor form, the Make overloads, Make replacing a value, Dispose. */
    o = New("NewtonDILObject");
    Object_Construct(o, session);
    ObjectHandle owner = Object_Session(o, 12);
    Line("constructed_session", owner == session);
    Release(owner);
    Object_MakeArray2(o, 4, cls);
    /* Packs the length and the subclass flag together: length 4 with the class set prints 41. */
    Line("make_array_class", LENGTH(o) * 10 + Object_IsSubClassOf(o, cls));
    Object_MakeArray1(o, 2);
    Line("make_array_size", LENGTH(o));
    Object_MakeArray0(o);
    /* Length times 10 plus type. An emptied array of length 0 therefore prints its type alone. */
    Line("make_array_empty", LENGTH(o) * 10 + TYPE(o));
    Object_MakeString(o, text);
    Line("make_replaces", TYPE(o));
    Object_Dispose(o);
    /* Packs type, length and ID as hundreds, tens and units. The three can be read off digit by
       digit only while each is under 10. */
    Line("disposed", TYPE(o) * 100 + LENGTH(o) * 10 + Object_ID(o, 0));
    /* An empty object answers without reporting. */
    Watch();
    Line("empty_slot_nil", Object_Slot(o, 0) == 0);
    Line("empty_integer", Object_AsInteger(o));
    Line("empty_text_nil", Object_AsString(o) == 0);
    Line("empty_class_nil", Object_Class(o) == 0);
    Line("empty_print", Object_PrintToMem(o, 0));
    Reported("empty_reported");
    /* Wrong types report -50. */
    Object_MakeInt(o, 7);
    Watch();
    Line("int_as_text_nil", Object_AsString(o) == 0);
    Reported("int_as_text");
    Line("int_slot_nil", Object_Slot(o, 0) == 0);
    /* Counted from the same Watch as int_as_text, so this count includes that earlier report as
       well. */
    Reported("int_slot");
    Release(o);
    ReleaseText(text);
    ReleaseText(none);
    ReleaseText(cls);
}

/* Slots go in as name, age, tags. Index 0 is therefore name, SlotNameAsStr(frame, 1) is age, and
   index 2 is tags; the lines below depend on this order. */
static void CheckSlots(void) {
    ObjectHandle frame = Session_NewFrame(session), tags = Session_NewArray0(session);
    ObjectHandle ann = Str("Ann"), a = Str("a"), b = Str("b");
    Put(frame, "name", ann);
    PutInt(frame, "age", 30);
    Object_AppendArraySlot(tags, a);
    Object_AppendArraySlot(tags, b);
    Put(frame, "tags", tags);
    Line("frame_length", LENGTH(frame));
    Line("tags_length", LENGTH(tags));
    /* The same frames value gives the same object. */
    ObjectHandle byName = Named(frame, "name"), byIndex = Object_Slot(frame, 0);
    Line("same_by_name", byName == ann);
    Line("same_by_index", byIndex == ann);
    Release(byName);
    Release(byIndex);
    /* Two reads of the same array element are compared with each other and with the handle that
       was appended, checking identity rather than value. */
    ObjectHandle first = Object_Slot(tags, 0), again = Object_Slot(tags, 0);
    Line("same_twice", first == again && first == a);
    Release(first);
    Release(again);
    Line("age", IntAt(frame, "age"));
    TextLine("slot_name_1", Object_SlotNameAsStr(frame, 1));
    ObjectHandle name2 = Object_SlotName(frame, 2);
    Line("slot_name_symbol", name2 ? TYPE(name2) : -1);
    Line("slot_name_text", name2 ? Same(Object_AsString(name2), "tags") : 0);
    Release(name2);
    /* The name belongs to the frame: reading it twice finds it intact. */
    TextLine("slot_name_again", Object_SlotNameAsStr(frame, 2));
    TextLine("array_slot_name", Object_SlotNameAsStr(tags, 1));
    Watch();
    Line("slot_past_end_nil", Object_Slot(tags, 2) == 0);
    Line("slot_negative_nil", Object_Slot(tags, -1) == 0);
    Reported("slot_out_of_range");
    Line("named_on_array_nil", Named(tags, "x") == 0);
    /* Still counted from the Watch before slot_past_end_nil. This line and has_on_array_reported
       include the out-of-range reports printed above them. */
    Reported("named_on_array");
    Line("has_age", Has(frame, "age"));
    Line("has_none", Has(frame, "zzz"));
    Line("has_on_array", Has(tags, "age"));
    Reported("has_on_array_reported");
    /* A failed call is not reported again by a later HasFrameSlot. */
    Watch();
    Has(frame, "age");
    Reported("has_after_failure");

    /* Frame edits: replacing keeps the length, removing shortens it. */
    PutInt(frame, "age", 31);
    Line("replaced_length", LENGTH(frame));
    Line("replaced_age", IntAt(frame, "age"));
    StringHandle age = Make("age");
    Object_RemoveFrameSlot(frame, age);
    ReleaseText(age);
    Line("removed_length", LENGTH(frame));
    Line("removed_has", Has(frame, "age"));

    /* Array edits. */
    ObjectHandle list = Session_NewArray0(session);
    for (int32_t i = 1; i <= 3; ++i) {
        ObjectHandle v = Session_NewInt(session, i);
        Object_AppendArraySlot(list, v);
        Release(v);
    }
    ObjectHandle zeroV = Session_NewInt(session, 0), nine = Session_NewInt(session, 9);
    Object_InsertArraySlot(list, 0, zeroV);
    Object_SetArraySlot(list, 3, nine);
    Line("edited_length", LENGTH(list));
    /* After appending 1, 2, 3, inserting 0 at the front and setting slot 3 to 9, the list is 0, 1,
       2, 9. That packs to 0*1000 + 100 + 20 + 9 = 129. */
    Line("edited", IntOf(Object_Slot(list, 0)) * 1000 + IntOf(Object_Slot(list, 1)) * 100 +
                       IntOf(Object_Slot(list, 2)) * 10 + IntOf(Object_Slot(list, 3)));
    /* Removing slot 0 leaves 1, 2, 9. The insert at index 10 below therefore lies well past the
       end. */
    Object_RemoveArraySlot(list, 0);
    Line("removed_array_length", LENGTH(list));
    Watch();
    Object_InsertArraySlot(list, 10, zeroV);
    Line("insert_far_length", LENGTH(list));
    Reported("insert_far");
    /* A null item appended to the list, then an array method called on the frame. Each Reported
       line counts from the Watch before insert_far. */
    Object_AppendArraySlot(list, 0);
    Reported("append_nil");
    Object_AppendArraySlot(frame, zeroV);
    Reported("append_to_frame");
    Release(zeroV);
    Release(nine);
    Release(list);
    Release(ann);
    Release(a);
    Release(b);
    Release(tags);
    Release(frame);
}

/* Which frames data the registry keeps and when it goes. */
static void CheckLifetimes(void) {
    /* The frame, array and string built below are released and re-fetched in a chosen order to
       show which handle keeps the shared data alive. */
    Release(Sym("list"));   /* symbols live on: made before the memory is counted */
    /* These baselines come after the symbol, so records_back, memory_back and the removed_ lines
       are differences from this point. */
    const int32_t records = NewtonDILObjCount(), memory = NewtonDILAllocatedMemory();
    /* A frame holding an array holding a string. */
    ObjectHandle frame = Session_NewFrame(session);
    {
        ObjectHandle list = Session_NewArray0(session), s = Str("kept");
        Object_AppendArraySlot(list, s);
        Put(frame, "list", list);
        Release(s);
        Release(list);
    }
    /* list and item are fresh handles onto data held inside frame. The block above already
       released the handles used to build that data. */
    ObjectHandle list = Named(frame, "list");
    ObjectHandle item = Object_Slot(list, 0);
    Line("contained_in_frame", Object_ContainedIn(item, frame));
    Line("contained_in_list", Object_ContainedIn(item, list));
    Line("contained_in_self", Object_ContainedIn(item, item));
    Line("frame_contains", Object_Contains(frame, item));
    Line("list_in_item", Object_ContainedIn(list, item));
    Line("contained_in_nil", Object_ContainedIn(item, 0));
    /* The array keeps the frame alive after the frame's own object goes. */
    Release(frame);
    Line("list_after_frame", LENGTH(list));
    Line("item_after_frame", Same(Object_AsString(item), "kept"));
    /* And the array's object may go before the string's: the chain holds. */
    Release(list);
    Line("item_after_list", Same(Object_AsString(item), "kept"));
    /* The chain up from the item runs through objects the program let go of. */
    ObjectHandle stranger = Session_NewFrame(session);
    /* A frame unrelated to item, asked about once both the frame and list handles are gone. */
    Line("released_chain", Object_ContainedIn(item, stranger));
    Release(stranger);
    /* item is now the only handle left into the nest, so the count stays above the baseline until
       it is released. */
    Line("records_while_item", NewtonDILObjCount() - records > 0);
    Release(item);
    Line("records_back", NewtonDILObjCount() - records);
    Line("memory_back", NewtonDILAllocatedMemory() - memory);

    /* An element removed from its array owns its value. */
    ObjectHandle array = Session_NewArray0(session);
    {
        ObjectHandle s = Str("loose");
        Object_AppendArraySlot(array, s);
        Release(s);
    }
    ObjectHandle loose = Object_Slot(array, 0);
    /* loose is fetched before the element is removed. The lines that follow check that it no
       longer counts as inside array, and that it still reads the same after array is released. */
    Object_RemoveArraySlot(array, 0);
    Line("removed_not_contained", Object_ContainedIn(loose, array));
    Release(array);
    Line("removed_survives", Same(Object_AsString(loose), "loose"));
    Release(loose);
    Line("removed_records_back", NewtonDILObjCount() - records);
    Line("removed_memory_back", NewtonDILAllocatedMemory() - memory);
}

/* Prints a two-slot frame into memory and through a printer, flattens and unflattens it through
   the I/O handler, and then sets and reads its class. All three parts use this one frame. */
static void CheckPrinting(void) {
    ObjectHandle frame = Session_NewFrame(session);
    PutInt(frame, "a", 1);
    ObjectHandle s = Str("two");
    Put(frame, "b", s);
    Release(s);
    ObjectHandle big = newMemoryBlock(256), four = newMemoryBlock(4);
    const int32_t total = Object_PrintToMem(frame, big);
    /* The same frame printed into a 4-byte block. print_small_total checks its return against the
       full total, and print_small_bytes compares the four bytes that fit. */
    const int32_t small = Object_PrintToMem(frame, four);
    const char* full = (const char*)memoryBlockGetPtr(big);
    const char* part = (const char*)memoryBlockGetPtr(four);
    Line("print_total", total > 4 && total < 256);
    Line("print_small_total", small == total);
    Line("print_small_bytes", part[0] == full[0] && part[1] == full[1] && part[2] == full[2] && part[3] == full[3]);
    ObjectHandle printer = RuntimeNewObject(kMyPrinterClass);
    Object_Print(frame, printer);
    /* The printer's collected chunks must match the memory print in both length and bytes. printed
       keeps at most 512 of them. */
    int same = printedLength == total;
    for (int32_t i = 0; same && i < total; ++i) same = printed[i] == full[i];
    Line("print_chunks", printCalls > 0);
    Line("print_same_text", same);
    Watch();
    Object_Print(frame, 0);
    Reported("print_nil");
    Line("print_to_nil", Object_PrintToMem(frame, 0));
    Reported("print_to_nil_reported");
    Release(printer);
    Release(big);
    Release(four);

    /* Flattening through the handler's Write event, and back through Read. */
    ObjectHandle io = RuntimeNewObject(kMyIOClass);
    /* This is the only Flatten into io, so flatLength starts at 0 and Unflatten reads exactly
       these bytes starting from flatAt 0. */
    Line("flatten", Object_Flatten(frame, io));
    Line("flattened_bytes", flatLength > 0);
    ObjectHandle back = Session_Unflatten(session, io);
    Line("unflatten_type", back ? TYPE(back) : -1);
    Line("unflatten_a", back ? IntAt(back, "a") : -1);
    Line("unflatten_b", back ? TextAt(back, "b", "two") : 0);
    Release(back);
    Watch();
    Line("flatten_nil", Object_Flatten(frame, 0));
    Reported("flatten_nil_reported");
    Line("unflatten_nil", Session_Unflatten(session, 0) == 0);
    Reported("unflatten_nil_reported");
    /* Shrinking the stream to 4 bytes and rewinding makes OnIORead return -1 as soon as a read
       asks for more than remains. */
    flatLength = 4, flatAt = 0;   /* a stream cut short */
    Line("unflatten_cut", Session_Unflatten(session, io) == 0);
    /* Counted from the Watch before flatten_nil, so this count also includes the two nil cases
       reported above. */
    Line("unflatten_cut_reported", errorCalls - reportedFrom > 0 && ERROR(session) != 0);
    Release(io);

    /* The class of a frame. */
    ObjectHandle person = Sym("person");
    /* SetClass takes a symbol object. person stays the caller's handle and is released after the
       nil case. */
    Object_SetClass(frame, person);
    StringHandle cls = Make("person");
    Line("is_subclass", Object_IsSubClassOf(frame, cls));
    ReleaseText(cls);
    ObjectHandle c = Object_Class(frame);
    Line("class", c ? Same(Object_AsString(c), "person") : 0);
    Release(c);
    Watch();
    Object_SetClass(frame, 0);
    Reported("set_class_nil");
    Release(person);
    Release(frame);
}

/* Builds an entry frame with slots n and name. The caller owns the frame returned. */
static ObjectHandle Entry(int32_t n, const char* name) {
    ObjectHandle e = Session_NewFrame(session), t = Str(name);
    PutInt(e, "n", n);
    Put(e, "name", t);
    Release(t);
    return e;
}
/* The spec is a frame whose indexPath slot holds the symbol for path, and the soup name goes as a
   string. The returned cursor is the caller's, and the spec and name are released here. */
static ObjectHandle QueryBy(const char* soup, const char* path) {
    ObjectHandle name = Str(soup), spec = Session_NewFrame(session), p = Sym(path);
    Put(spec, "indexPath", p);
    ObjectHandle cursor = Session_QuerySoup(session, name, spec);
    Release(p);
    Release(spec);
    Release(name);
    return cursor;
}

/* Reads the device's stores and the Names soup, then creates Cards and adds four entries. It edits
   one, moves a cursor over them, deletes them four ways, and finally empties and deletes the soup. */
static void CheckStores(void) {
    ObjectHandle stores = Session_GetStores(session);
    Line("stores", stores ? LENGTH(stores) : -1);
    /* Slot 0 of the store list is used for both SetCurrentStore forms. */
    ObjectHandle internal = Object_Slot(stores, 0);
    Line("set_store", Session_SetCurrentStore1(session, internal));
    Line("set_store_info", Session_SetCurrentStore2(session, internal, 1));
    Watch();
    Line("set_store_nil", Session_SetCurrentStore1(session, 0));
    Reported("set_store_nil_reported");
    Release(internal);
    Release(stores);
    ObjectHandle def = Session_GetDefaultStore(session);
    Line("default_store", def ? TextAt(def, "name", "Internal") : 0);
    Release(def);
    ObjectHandle soups = Session_GetSoups(session);
    Line("soups", soups ? LENGTH(soups) : -1);
    Release(soups);

    ObjectHandle names = Str("Names");
    Line("set_soup", Session_SetCurrentSoup(session, names));
    ObjectHandle ids = Session_GetEntryIDs(session);
    Line("entry_ids", ids ? LENGTH(ids) : -1);
    ObjectHandle firstID = Object_Slot(ids, 0);
    /* The first id listed in Names picks an entry to fetch. 99999 below is an id the check expects
       no entry to have. */
    ObjectHandle entry = Session_GetEntry(session, Object_AsInteger(firstID));
    Line("get_entry", entry ? TYPE(entry) : -1);
    Release(entry);
    Release(firstID);
    Release(ids);
    Watch();
    Line("get_entry_none", Session_GetEntry(session, 99999) == 0);
    Reported("get_entry_none_reported");
    Release(names);

    /* A soup of our own. */
    ObjectHandle soup = Str("Cards"), indexes = Session_NewArray0(session);
    Line("create_soup", Session_CreateSoup(session, soup, indexes));
    Watch();
    Line("create_soup_again", Session_CreateSoup(session, soup, indexes));
    Reported("create_soup_again_reported");
    Line("create_soup_nil", Session_CreateSoup(session, soup, 0));
    Reported("create_soup_nil_reported");
    Line("set_soup_cards", Session_SetCurrentSoup(session, soup));
    /* Prefilled with -7, so added_ids exposes any id that AddEntry never wrote. */
    int32_t id[4] = {-7, -7, -7, -7};
    for (int i = 0; i < 4; ++i) {
        /* Entries get n = 10, 20, 30, 40 with names even, odd, even, odd, since i % 2 is 0 for i =
           0 and 2. */
        ObjectHandle e = Entry(10 * (i + 1), i % 2 ? "odd" : "even");
        Session_AddEntry(session, e, &id[i]);
        Release(e);
    }
    Line("added_ids", id[0] > 0 && id[1] > id[0] && id[3] > id[2]);
    int32_t untouched = -7;
    Watch();
    Line("add_nil", Session_AddEntry(session, 0, &untouched));
    Reported("add_nil_reported");
    Line("add_nil_id", untouched);
    /* An object without a value is refused by the library, not sent as some value. */
    ObjectHandle blank = Session_NewObject(session);
    Watch();
    Line("add_empty", Session_AddEntry(session, blank, &untouched));
    /* Requires exactly one report since the Watch just above, and a nonzero session error. */
    Line("add_empty_reported", errorCalls - reportedFrom == 1 && ERROR(session) != 0);
    Release(blank);
    ObjectHandle e1 = Session_GetEntry(session, id[0]);
    /* Entry id[0]'s n goes from 10 to 15 in the fetched copy. changed then reads the entry back
       from the device to see what ChangeEntry sent. */
    PutInt(e1, "n", 15);
    Line("change_entry", Session_ChangeEntry(session, e1));
    Line("changed", TakeIntAt(Session_GetEntry(session, id[0]), "n"));
    Release(e1);
    ObjectHandle info = Session_NewFrame(session);
    PutInt(info, "owner", 3);
    Line("set_soup_info", Session_SetSoupInfo(session, info));
    Release(info);
    info = Session_GetSoupInfo(session);
    Line("soup_info_kept", info ? IntAt(info, "owner") : -1);
    Release(info);
    ObjectHandle got = Session_GetSoupIndexes(session);
    Line("soup_indexes", got ? TYPE(got) : -1);
    Release(got);

    /* Cursors. */
    Watch();
    ObjectHandle spec = Session_NewFrame(session);
    Line("query_nil_soup", Session_QuerySoup(session, 0, spec) == 0);
    Reported("query_nil_soup_reported");
    Release(spec);
    ObjectHandle cursor = QueryBy("Cards", "n");
    Line("cursor", cursor != 0);
    Line("entry_count", Cursor_EntryCount(cursor));
    /* The moves run on one cursor in this order. Each prints the n of the entry it lands on, or
       -999 when the move returns null. */
    Line("reset", TakeIntAt(Cursor_Reset(cursor), "n"));
    Line("next", TakeIntAt(Cursor_NextEntry(cursor), "n"));
    Line("current", TakeIntAt(Cursor_CurrentEntry(cursor), "n"));
    Line("prev", TakeIntAt(Cursor_PrevEntry(cursor), "n"));
    Line("move", TakeIntAt(Cursor_Move(cursor, 2), "n"));
    Line("to_end", TakeIntAt(Cursor_ResetToEnd(cursor), "n"));
    ObjectHandle past = Cursor_NextEntry(cursor);
    Line("past_end_nil", past ? TYPE(past) : -1);
    Release(past);
    ObjectHandle key = Session_NewInt(session, 25);
    Line("goto_key", TakeIntAt(Cursor_GotoKey(cursor, key), "n"));
    Release(key);
    /* A move the device refuses: nil, reported with safeToRaiseExc true. */
    Watch();
    Line("goto_nil_key", Cursor_GotoKey(cursor, 0) == 0);
    Reported("goto_nil_key_reported");
    /* An entry from the cursor outlives it. */
    ObjectHandle kept = Cursor_Reset(cursor);
    Cursor_Close(cursor);
    Line("closed_move_nil", Cursor_NextEntry(cursor) == 0);
    Line("closed_count", Cursor_EntryCount(cursor));
    Cursor_Close(cursor);   /* twice: "OOPS - no session in cursor!" and nothing sent */
    Release(cursor);
    Line("kept_after_close", IntAt(kept, "n"));

    /* Deleting entries: by entry, by id, by lists. */
    Line("delete_entry", Session_DeleteEntry(session, kept));
    Release(kept);
    /* Each delete form targets a different remaining entry: id[1] as an integer, id[2] inside an
       id list, and id[3] as a fetched entry inside an entry list. */
    ObjectHandle idObject = Session_NewInt(session, id[1]);
    Line("delete_id", Session_DeleteEntryID(session, idObject));
    Release(idObject);
    ObjectHandle idList = Session_NewArray0(session), idThree = Session_NewInt(session, id[2]);
    Object_AppendArraySlot(idList, idThree);
    Line("delete_id_list", Session_DeleteEntryIDList(session, idList));
    Release(idThree);
    Release(idList);
    ObjectHandle entries = Session_NewArray0(session), last = Session_GetEntry(session, id[3]);
    Object_AppendArraySlot(entries, last);
    Line("delete_entry_list", Session_DeleteEntryList(session, entries));
    Release(last);
    Release(entries);
    ids = Session_GetEntryIDs(session);
    Line("left_after_deletes", ids ? LENGTH(ids) : -1);
    Release(ids);
    /* One new entry is added so EmptySoup has something to remove. Its id overwrites id[0]. */
    e1 = Entry(1, "again");
    Session_AddEntry(session, e1, &id[0]);
    Release(e1);
    Line("empty_soup", Session_EmptySoup(session));
    ids = Session_GetEntryIDs(session);
    Line("left_after_empty", ids ? LENGTH(ids) : -1);
    Release(ids);
    Line("delete_soup", Session_DeleteSoup(session));
    Watch();
    Line("set_deleted_soup", Session_SetCurrentSoup(session, soup));
    Reported("set_deleted_soup_reported");
    Release(soup);
    Release(indexes);
}

/* Cursors whose connection went, and a cursor that never had one. */
static void CheckOrphanCursors(ObjectHandle handler) {
    ObjectHandle plain = New("NewtonDILCursor");
    Line("plain_cursor_move", Cursor_NextEntry(plain) == 0);
    Line("plain_cursor_count", Cursor_EntryCount(plain));
    Release(plain);   /* closes: "OOPS - no session in cursor!" */

    ObjectHandle pipe = New("NewtonDILPipe");
    /* A second simulated pipe with its own config. Its session is swapped into session so QueryBy
       runs on it, and the original is restored before the handles go. */
    StringHandle tool = Make("sim"), config = Make("fail=cnxt:-48050");
    Pipe_OpenCTB(pipe, tool, config);
    ReleaseText(tool);
    ReleaseText(config);
    Pipe_Listen(pipe);
    ObjectHandle other = Pipe_NewSession(pipe, handler);
    ObjectHandle saved = session;
    session = other;
    ObjectHandle cursor = QueryBy("Names", "name");
    Watch();
    Line("refused_move_nil", Cursor_NextEntry(cursor) == 0);
    Reported("refused_move");
    /* lastSafe holds the safe flag of the most recent report, which here is the refused move's. */
    Line("refused_move_safe", lastSafe);
    /* The cursor outlives the disconnect. Moves, count and Close on it are then checked with no
       connection behind them. */
    Session_Disconnect(other);
    Watch();
    Line("disconnected_move_nil", Cursor_NextEntry(cursor) == 0);
    Line("disconnected_count", Cursor_EntryCount(cursor));
    Cursor_Close(cursor);
    Reported("disconnected_close");
    Release(cursor);
    session = saved;
    Release(other);
    Release(pipe);
}

/* An entry from a move, or null (and nothing held) past either end. */
static ObjectHandle Frame(ObjectHandle e) {
    /* Only type 2 counts as an entry. Anything else is released and null is returned, which ends
       the caller's loop without a handle left held. */
    if (e && TYPE(e) == 2) return e;
    Release(e);
    return 0;
}

/* Walks a soup of `count` entries: add, query, forward and back, change,
   delete; what the device holds is checked by a second query. */
static void Walk(int32_t count) {
    ObjectHandle soup = Str("Walk"), indexes = Session_NewArray0(session);
    Watch();
    Line("walk_soup", Session_CreateSoup(session, soup, indexes));
    Release(indexes);
    int32_t added = 0, firstID = 0;
    char name[12];
    for (int32_t i = 0; i < count; ++i) {
        /* Multiplying by 7919 and taking the remainder visits each n from 0 to count-1 exactly
           once when count is not a multiple of 7919. With count 10 the order starts 0, 9, 8, 7. A
           count of 0 skips the loop, so the remainder by zero is never taken. */
        int32_t n = (i * 7919) % count;   /* added out of order, queried in order */
        ObjectHandle e = Entry(n, Decimal(n, name));
        int32_t id = 0;
        added += Session_AddEntry(session, e, &id);
        /* i = 0 always gives n = 0, so firstID belongs to that entry. */
        if (i == 0) firstID = id;
        Release(e);
    }
    Line("walk_added", added);
    ObjectHandle cursor = QueryBy("Walk", "n");
    Line("walk_count", Cursor_EntryCount(cursor));
    int32_t inOrder = 0, seen = 0, changed = 0;
    /* inOrder counts entries whose n equals their position, so it reaches count only if the cursor
       returns every entry in index order. */
    for (ObjectHandle e = Frame(Cursor_Reset(cursor)); e; e = Frame(Cursor_NextEntry(cursor))) {
        const int32_t n = IntAt(e, "n");
        inOrder += n == seen;
        ++seen;
        if (n % 10 == 0) {   /* every tenth entry gets a mark */
            PutInt(e, "mark", n);
            changed += Session_ChangeEntry(session, e);
        }
        Release(e);
    }
    Line("walk_forward", inOrder);
    Line("walk_changed", changed);
    int32_t backward = 0, expect = count - 1;
    /* Walking back from the end, expect counts down from count-1 and backward counts the matches. */
    for (ObjectHandle e = Frame(Cursor_ResetToEnd(cursor)); e; e = Frame(Cursor_PrevEntry(cursor))) {
        backward += IntAt(e, "n") == expect--;
        Release(e);
    }
    Line("walk_backward", backward);
    /* Every third entry goes; the cursor reads those as nil. */
    int32_t deleted = 0, marks = 0;
    for (ObjectHandle e = Frame(Cursor_Reset(cursor)); e; e = Frame(Cursor_NextEntry(cursor))) {
        /* Entries with n divisible by 3 are deleted while the cursor moves on. For n = 0..count-1
           there are ceil(count/3) of them, for example 4 when count is 10. */
        if (IntAt(e, "n") % 3 == 0) deleted += Session_DeleteEntry(session, e);
        Release(e);
    }
    Line("walk_deleted", deleted);
    Cursor_Close(cursor);
    Release(cursor);
    /* A fresh query reads the soup as the device now holds it, instead of reusing the cursor that
       did the deletes. */
    cursor = QueryBy("Walk", "n");
    int32_t left = 0;
    for (ObjectHandle e = Frame(Cursor_Reset(cursor)); e; e = Frame(Cursor_NextEntry(cursor))) {
        ++left;
        StringHandle mark = Make("mark");
        marks += Object_HasFrameSlot(e, mark);
        ReleaseText(mark);
        Release(e);
    }
    Line("walk_left", left);
    Line("walk_marks", marks);
    /* Counted from the Watch at the start of Walk, so this line covers every call made during the
       walk. */
    Reported("walk_reported");   /* nothing failed on the way */
    Line("walk_first_gone", Session_GetEntry(session, firstID) == 0);   /* n = 0 was deleted */
    Release(cursor);
    Release(soup);
}

static int32_t EnvNumber(const char* name) {
    char digits[8];
    /* digits holds 7 characters plus the terminator. A longer value makes n 8 or more and yields
       0, as does an absent variable. "250" builds 2, then 25, then 250. */
    unsigned n = GetEnvironmentVariableA(name, digits, sizeof digits);
    if (n == 0 || n >= sizeof digits) return 0;
    int32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

/* Over TCP: the walk only, and the count left as the status text for the
   simulator's state. */
static void OverTcp(int32_t port, ObjectHandle handler) {
    ObjectHandle pipe = New("NewtonDILPipe");
    Line("tcp_opens", Pipe_OpenTCP(pipe, port));
    /* Repeats Listen while it answers nonzero, 10 ms apart, and gives up after 3000 tries, about
       30 seconds. */
    for (int i = 0; i < 3000 && Pipe_Listen(pipe); ++i) Sleep(10);
    Line("tcp_request", Pipe_ConnectionRequest(pipe));
    Pipe_SetTimeout(pipe, 10);
    session = Pipe_NewSession(pipe, handler);
    /* Without a session the walk and the status text are skipped, and the Release below accepts
       the null. */
    if (session) {
        Walk(EnvNumber("NEWTON_WALK"));
        StringHandle status = Make("walked");
        Session_SetStatusText(session, status);
        ReleaseText(status);
    }
    Release(session);
    Release(pipe);
}

/* The object-creation trace: one object made, given a value and let go. */
static void CheckTrace(void) {
    NewtonDILDebug(1, 0, 0);
    ObjectHandle o = Session_NewInt(session, 5);
    Line("traced_object", Object_Length(o, 32));   /* DebugID */
    Release(o);
    /* Tracing is switched off again so the objects made by later checks are not traced. */
    NewtonDILDebug(0, 0, 0);
}

/* The baseline is taken right after Startup. The handler serves both the main session and the
   orphan-cursor session, and it is released only at the end, so records_left measures what
   everything left behind. */
void Checks(void) {
    Line("startup", NewtonDILStartup());
    const int32_t records = NewtonDILObjCount();
    ObjectHandle handler = RuntimeNewObject(kMyErrorsClass);
    const int32_t port = EnvNumber("NEWTON_TEST_PORT");
    if (port) {
        OverTcp(port, handler);
    } else {
        ObjectHandle pipe = New("NewtonDILPipe");
        StringHandle tool = Make("sim"), config = Make("name=Objects");
        Pipe_OpenCTB(pipe, tool, config);
        ReleaseText(tool);
        ReleaseText(config);
        Pipe_Listen(pipe);
        /* Every check below reads this session through the global. In this branch they run in a
           fixed order, and Walk takes its entry count from NEWTON_WALK. */
        session = Pipe_NewSession(pipe, handler);
        CheckValues();
        Line("values_records", NewtonDILObjCount() - records);
        CheckSlots();
        Line("slots_records", NewtonDILObjCount() - records);
        CheckLifetimes();
        CheckPrinting();
        Line("printing_records", NewtonDILObjCount() - records);
        CheckStores();
        Line("stores_records", NewtonDILObjCount() - records);
        CheckOrphanCursors(handler);
        CheckTrace();
        Walk(EnvNumber("NEWTON_WALK"));
        Release(session);
        Release(pipe);
    }
    Release(handler);
    Line("records_left", NewtonDILObjCount() - records);
}
