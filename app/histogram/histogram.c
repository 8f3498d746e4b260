/* The histogram application: counts how often each integer value 0 to
   99999 occurs in a text file of numbers, shows the statistics in Window1,
   draws the histogram on Canvas1 and writes the table of counts to
   "Output.txt". Compiled without a C library: it reaches the runtime only
   through entry names, tests every object it gets for nil, converts between
   integers and doubles only through FPToInt and IntToFP, and gives the
   runtime a turn in every loop. */
#include "morvane.h"

/* Data of the description (histogram.vxd). */
extern StringRecord kFileOpenName, kTextPlain, kOutputName, kPeakPrefix, kPeakAt, kOutputSeparator;
extern StringRecord kMinFieldName, kMaxFieldName, kPeakFieldName, kNumberFieldName, kMeanFieldName;
extern StringRecord kMedianFieldName, kSigmaFieldName, kCanvasName;
/* kWindow1Ref describes Window1; kWindow1Instance is the slot that holds its one shared instance. */
extern const unsigned char* kWindow1Ref;
extern ObjectHandle kWindow1Instance;
extern const unsigned char kApplication[];

/* Fields Window1 adds to the window object. */
typedef struct Window1Fields {
    /* These padding bytes cover the runtime's own window fields, so that binCounts and peakBin
       land right after them in the same object. */
    unsigned char window[VX_WINDOW_FIELDS_OFFSET];
    ArrayHandle binCounts;
    /* peakBin is set by Window1FileOpen and read by Canvas1Paint to scale the bars, so it is only
       meaningful after a file has been opened. */
    int peakBin;
} Window1Fields;

#define FIELDS(w) ((Window1Fields*)(w))
#define MAX_VALUE 99999
/* The array gets bounds 0 to BIN_UPPER_BOUND, but values are clamped to 0..MAX_VALUE, so only the
   bins up to 99999 are ever counted. */
#define BIN_UPPER_BOUND 100001
/* TEXT_PARAMETER serves both as the setter parameter for a static's Text and as the byte offset
   FieldValue reads that Text from. */
#define TEXT_PARAMETER 0x68
#define CURSOR_PARAMETER 0x5C
/* WIDTH_INDEX and HEIGHT_INDEX are the indices ctlPosGetter takes for a control's width and
   height. */
#define WIDTH_INDEX 2
#define HEIGHT_INDEX 3

static void CheckNil(void* object) {
    if (!object) RuntimeNilObject();
}

/* Creates the window on the first call, passing the slot so the runtime can fill it. The return is
   locked, so each caller owns a reference and must unlock it. */
static ObjectHandle Window1Instance(void) {
    if (!kWindow1Instance) {
        ObjectHandle created = RuntimeCreateWindow(kWindow1Ref, &kWindow1Instance);
        kWindow1Instance = created;
    }
    return RuntimeLockObject(kWindow1Instance);
}

/* Unused by the application: a second Window1 that nothing keeps. */
void NewWindow1(void) { RuntimeUnlockObject(RuntimeCreateWindow(kWindow1Ref, 0)); }

/* The count array is made here and disposed in the destructor, so it lives as long as the window
   and keeps its contents between file opens. */
void Window1Constructor(ObjectHandle self, void* cls) {
    ArrayHandle counts = RuntimeCreateArray();
    FIELDS(self)->binCounts = RuntimeArrayCreateAddIndex(counts, 0, BIN_UPPER_BOUND);
}

void Window1Destructor(ObjectHandle self, void* cls) { RuntimeDisposeIntArray(FIELDS(self)->binCounts); }

/* The File Open menu item is found by its name, enabled, and its reference released again. */
void Window1EnableMenuItems(ObjectHandle self) {
    ObjectHandle item;
    RuntimeStackCheck();
    item = RuntimeMenuReference(&kFileOpenName);
    CheckNil(item);
    RuntimeEnableMenu(item);
    RuntimeUnlockObject(item);
}

/* Takes ownership of cursor: once it is set on the window, the passed reference is released. */
static void SetCursor(ObjectHandle window, ObjectHandle cursor) {
    CheckNil(cursor);
    formMouseCursorSetter(window, CURSOR_PARAMETER, cursor);
    RuntimeUnlockObject(cursor);
}

/* Sets the caption of a static text to text and releases text. */
static void ShowText(ObjectHandle window, StringRecord* field, StringRecord* text) {
    ObjectHandle control = RuntimeControlFetch(window, field);
    CheckNil(control);
    staticCaptionSetter(control, TEXT_PARAMETER, text);
    RuntimeUnlockString(text);
}

/* a + b, releasing both. */
static StringRecord* Join(StringRecord* a, StringRecord* b) {
    StringRecord* joined = RuntimeAddString(a, b);
    RuntimeUnlockString(a);
    RuntimeUnlockString(b);
    return joined;
}

static StringRecord* Str(double x) { return StringStr(x); }

/* Reads bin value directly; value must lie within the bounds the constructor gave. */
static int BinCount(ArrayHandle counts, int value) { return RuntimeDirectReadIntArray(counts, value); }

/* Writes one line "value, separator, count" for each value from minimum to maximum, empty bins
   included, into the file named kOutputName. */
static void WriteOutput(ArrayHandle counts, int minimum, int maximum) {
    ObjectHandle item, stream;
    int value;
    item = RuntimeGetFolderItem(&kOutputName);
    CheckNil(item);
    stream = FolderItemCreateTextFile(item);
    CheckNil(stream);
    for (value = minimum; value <= maximum; ++value) {
        StringRecord* line;
        /* Join releases both of its operands, so the static separator is locked first to balance
           that release. */
        RuntimeLockString(&kOutputSeparator);
        line = Join(Str(IntToFP(value)), &kOutputSeparator);
        line = Join(line, Str(IntToFP(BinCount(counts, value))));
        TextOutputStreamWriteLine(stream, line);
        RuntimeUnlockString(line);
        RuntimeBackgroundTask();
    }
    TextOutputStreamClose(stream);
    RuntimeUnlockObject(stream);
    RuntimeUnlockObject(item);
}

/* Returns 1 in both cases, whether or not a file was chosen. The watch cursor shows while the file
   is read and the arrow is restored at the end. */
unsigned char Window1FileOpen(ObjectHandle self) {
    ObjectHandle item, stream, window;
    ArrayHandle counts = FIELDS(self)->binCounts;
    int index, maximum, minimum, count, value, peakCount, running;
    double sum, mean, acc, sigma;
    StringRecord* text;

    RuntimeStackCheck();
    SetCursor(self, getWatchCursor());
    /* A nil item is treated as no file chosen; then only the cursor is restored. */
    item = RuntimeGetOpenFolderItem(&kTextPlain);
    if (item) {
        stream = FolderItemOpenTextFile(item);
        CheckNil(stream);
        /* Zeroes bins 0..MAX_VALUE on every open, because the array still holds the counts of the
           previous file. */
        for (index = 0; index <= MAX_VALUE; ++index) {
            RuntimeDirectWriteIntArray(counts, index, 0);
            RuntimeBackgroundTask();
        }
        maximum = 0;
        minimum = MAX_VALUE;
        sum = 0.0;
        count = 0;
        /* The do-while reads at least one line, so count is at least 1 before the mean is divided
           by it. */
        do {
            StringRecord* line = TextInputStreamReadLine(stream);
            double x = StringVal(line);
            RuntimeUnlockString(line);
            value = FPToInt(x);
            /* sum takes the value before clamping, while the bins take it after: a line of -5 adds
               -5 to the mean but is counted in bin 0. */
            sum = sum + IntToFP(value);
            count = count + 1;
            if (value < 0) value = 0;
            if (value > MAX_VALUE) value = MAX_VALUE;
            if (value > maximum) maximum = value;
            if (value < minimum) minimum = value;
            RuntimeDirectWriteIntArray(counts, value, BinCount(counts, value) + 1);
            RuntimeBackgroundTask();
        } while (!TextInputStreamEOF(stream, 0));

        ShowText(self, &kMinFieldName, Str(IntToFP(minimum)));
        ShowText(self, &kMaxFieldName, Str(IntToFP(maximum)));

        peakCount = 0;
        /* The test is strictly greater, so when counts tie, the lowest value keeps the peak. */
        for (value = minimum; value <= maximum; ++value) {
            if (BinCount(counts, value) > peakCount) {
                peakCount = BinCount(counts, value);
                FIELDS(self)->peakBin = value;
            }
            RuntimeBackgroundTask();
        }
        /* Both constants are locked because the Joins below release every operand they are given. */
        RuntimeLockString(&kPeakPrefix);
        RuntimeLockString(&kPeakAt);
        text = Join(&kPeakPrefix, Str(IntToFP(BinCount(counts, FIELDS(self)->peakBin))));
        text = Join(text, &kPeakAt);
        text = Join(text, Str(IntToFP(FIELDS(self)->peakBin)));
        ShowText(self, &kPeakFieldName, text);
        ShowText(self, &kNumberFieldName, Str(IntToFP(count)));

        mean = sum / IntToFP(count);
        ShowText(self, &kMeanFieldName, Str(mean));

        /* Walks the bins from 0, adding counts until running reaches half of count. For the values
           1, 2 and 5 (half of 3 is 1.5), running goes 0, 0, 1, 2 and the loop stops with value 3,
           so value - 1 = 2 is the median. */
        running = 0;
        value = 0;
        while (IntToFP(running) < IntToFP(count) / 2.0) {
            running = running + BinCount(counts, value);
            value = value + 1;
            RuntimeBackgroundTask();
        }
        ShowText(self, &kMedianFieldName, Str(IntToFP(value - 1)));

        TextInputStreamClose(stream);
        RuntimeUnlockObject(stream);

        /* The title is set to the chosen file's name; the reference Window1Instance returns is
           released straight after. */
        window = Window1Instance();
        CheckNil(window);
        text = fileNameGetter(item, 0);
        windowTitleSetter(window, 0, text);
        RuntimeUnlockString(text);
        RuntimeUnlockObject(window);

        {
            /* Canvas1Paint reads minimum and maximum back from the static texts and the peak from
               peakBin, so these are all set before the canvas is refreshed. */
            ObjectHandle canvas = RuntimeControlFetch(self, &kCanvasName);
            CheckNil(canvas);
            RuntimeControlRefresh(canvas);
        }

        WriteOutput(counts, minimum, maximum);

        acc = 0.0;
        /* Sums the squared deviations from the mean, each weighted by its bin's count, then
           divides by count - 1, giving the sample standard deviation. */
        for (value = minimum; value <= maximum; ++value) {
            double d = IntToFP(value) - mean;
            acc = acc + d * d * IntToFP(BinCount(counts, value));
            RuntimeBackgroundTask();
        }
        sigma = RuntimeSqrt(acc / IntToFP(count - 1));
        ShowText(self, &kSigmaFieldName, Str(sigma));
        /* The chosen file's item is released only here, after its name and all the output have
           been used. */
        RuntimeUnlockObject(item);
    }
    SetCursor(self, getArrowCursor());
    return 1;
}

/* The number a static text shows. Its Text is read from the control's
   field at the text parameter offset, as compiled code reads fields. */
static int FieldValue(ObjectHandle window, StringRecord* field) {
    ObjectHandle control = RuntimeControlFetch(window, field);
    CheckNil(control);
    /* The Text of the static is parsed as a number and then cut to an integer with FPToInt. */
    return FPToInt(StringVal(*(StringRecord**)((unsigned char*)control + TEXT_PARAMETER)));
}

void Canvas1Paint(ObjectHandle canvas, ObjectHandle g) {
    /* The window comes from the instance slot without a new lock, and the nil check below covers
       painting before Window1 exists. */
    ObjectHandle window = kWindow1Instance;
    ArrayHandle counts;
    int maximum, minimum, barWidth, value, column, labelCounter, step, width, height, peak;
    double scale, unit, level;

    RuntimeStackCheck();
    CheckNil(window);
    CheckNil(g);
    counts = FIELDS(window)->binCounts;
    SetCursor(window, getWatchCursor());
    maximum = FieldValue(window, &kMaxFieldName);
    minimum = FieldValue(window, &kMinFieldName);
    {
        ObjectHandle canvas1 = RuntimeControlReference(window, &kCanvasName);
        CheckNil(canvas1);
        width = ctlPosGetter(canvas1, WIDTH_INDEX);
        height = ctlPosGetter(canvas1, HEIGHT_INDEX);
        RuntimeUnlockObject(canvas1);
    }
    /* Bars share the width left after a 60-pixel label margin. For example, a width of 600 and
       values 0..99 give 540 / 100 = 5.4 before FPToInt. */
    barWidth = FPToInt((IntToFP(width) - 60.0) / IntToFP(maximum - minimum + 1));
    peak = BinCount(counts, FIELDS(window)->peakBin);
    /* The peak bin's count maps to height - 40 pixels, so its bar leaves room above it and for the
       labels below. */
    scale = (IntToFP(height) - 40.0) / IntToFP(peak);

    column = 0;
    labelCounter = 0;
    for (value = minimum; value <= maximum; ++value) {
        int x, binCount = BinCount(counts, value);
        double barHeight;
        graphicsForeColorSetter(g, 0, RuntimeRGB(0, 0, 255));
        /* The height is negative so that bars grow upward from the baseline at height - 30. Any
           bin with a nonzero count gets at least one pixel. */
        barHeight = -IntToFP(binCount) * scale;
        if (barHeight > -1.0 && binCount > 0) barHeight = -1.0;
        x = FPToInt(60.0 + IntToFP(column) * IntToFP(barWidth));
        RuntimeGraphicsFillRect(g, x, height - 30, FPToInt(IntToFP(barWidth) - 1.0), FPToInt(barHeight));
        /* labelCounter runs 0..4, so every fifth bar, starting with minimum, gets its value
           printed under it. */
        if (labelCounter == 0) {
            StringRecord* label = Str(IntToFP(value));
            graphicsForeColorSetter(g, 0, RuntimeRGB(0, 0, 0));
            RuntimeGraphicsDrawString(g, label, x, height - 10, 0);
            RuntimeUnlockString(label);
        }
        column = column + 1;
        labelCounter = labelCounter + 1;
        if (labelCounter == 5) labelCounter = 0;
        RuntimeBackgroundTask();
    }

    graphicsForeColorSetter(g, 0, RuntimeRGB(0, 0, 0));
    /* The vertical axis gets 11 labels, from 0 up to the peak in steps of a tenth. The +5 in the
       position moves each label's text down 5 pixels from its level. */
    unit = IntToFP(peak) / 10.0;
    level = 0.0;
    for (step = 0; step <= 10; ++step) {
        StringRecord* label = Str(IntToFP(FPToInt(level)));
        RuntimeGraphicsDrawString(g, label, 10, FPToInt((IntToFP(height) - 30.0) - level * scale + 5.0), 0);
        RuntimeUnlockString(label);
        level = level + unit;
        RuntimeBackgroundTask();
    }
    /* The paint ends with the I-beam cursor, not the arrow that Window1FileOpen restores. */
    SetCursor(window, getIBeamCursor());
}

/* The window stays alive through kWindow1Instance, so the local reference is dropped before the
   runtime's loop starts. */
void AppEntry(void) {
    ObjectHandle window;
    RuntimeInit(kApplication);
    window = Window1Instance();
    RuntimeUnlockObject(window);
    RuntimeRun();
}
