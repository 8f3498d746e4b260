/* newtonlink against the simulated device: through the in-process "sim"
   tool, over TCP to the simulator program (when NEWTON_TEST_PORT names the
   port it dials), and through a custom pipe whose events forward to another
   pipe. The session error rule with device errors injected into the
   simulator, raw transfers with their padding, packages, extensions, the
   information record outliving its session, shutdown with objects alive.
   One "name=value" line per check. */
#include "newton_methods.h"

/* Checks runs a fixed series of checks on the pipe, session and info objects and records each
   outcome through Line, Text or TextLine; when startup fails it runs only CheckWithoutLibrary. The
   event functions (OnError, OnPipe*, OnReader*) write module-level counters and "last" fields, and
   the checks read them back, so several checks zero a counter just before the calls they measure.
   The global inner decides whether the pipe events give canned answers driven by answer or forward
   to a real pipe. dropInHandler arms the error event to disconnect and unlock one session.
   CheckConnect shuts the library down and starts it again, so every later check runs on the
   restarted library. */
extern const char kPlugins[];
const char* ResultPath(void) { return "result.txt"; }
const void* PluginList(void) { return kPlugins; }

/* Hand-declared Win32 function with its stdcall convention, used only by EnvNumber. It returns the
   characters copied, the size needed when the buffer is too small, or 0 when the variable is
   unset. */
unsigned __attribute__((stdcall)) GetEnvironmentVariableA(const char* name, char* buffer, unsigned size);

/* Class numbers passed to RuntimeNewObject for the error handler, the custom pipe and the package
   reader objects the checks create. */
enum { kMyErrorsClass = 3, kMyPipeClass = 5, kMyReaderClass = 7 };

/* ---- the error handler's event ---- */
static int32_t errorCalls, lastSafe = -1, lastSessionMatches, lastInfoEmpty;
/* expectedSession is the handle OnError compares each event's session against. dropInHandler,
   while nonzero, is a session reference that the next error event disconnects and then unlocks. */
static ObjectHandle expectedSession, dropInHandler;
/* Records what each error event saw: a running count, the safeToRaiseExc flag, whether the session
   is the expected one, and whether the info text is nil or empty. lastSafe starts at -1, so a
   check can tell "no event yet" from a false flag. */
void OnError(ObjectHandle self, ObjectHandle session, StringHandle info, uint8_t safe) {
    ++errorCalls;
    if (dropInHandler) {
        /* The handler disconnects and lets go of the last reference to the session. */
        ObjectHandle last = dropInHandler;
        /* Cleared before Disconnect runs, so an error event raised inside Disconnect finds it zero
           and cannot unlock the same reference a second time. */
        dropInHandler = 0;
        /* Disconnect comes before the unlock, while the reference is still held. After that,
           session is only compared by handle value and never used again. */
        Session_Disconnect(session);
        RuntimeUnlockObject(last);
    }
    lastSafe = safe;
    lastSessionMatches = session == expectedSession;
    lastInfoEmpty = info == 0 || info->length == 0;
}

/* ---- the custom pipe's events: count, or forward to `inner` ---- */
static ObjectHandle inner;
/* answer is the code the pipe events return when not forwarding. lastCount is the count given to
   the latest read or write event, so after a padded transfer it holds the padding size. */
static int32_t readCalls, writeCalls, availCalls, flushCalls, lastCount, answer;
static uint8_t lastBytes[8];
/* When inner is set, the read is passed to that pipe. Otherwise the block is filled with 'a'+i, so
   n=6 gives "abcdef", and answer is returned. */
int32_t OnPipeRead(ObjectHandle self, ObjectHandle data, int32_t n) {
    ++readCalls;
    lastCount = n;
    if (inner) {
        Pipe_ReadBytes(inner, data, n);
        /* Maps the inner pipe's state to the event's answer: 1 when it reports no error, otherwise
           its error code. */
        return Pipe_Error(inner, 8) == 0 ? 1 : Pipe_Error(inner, 8);
    }
    uint8_t* p = (uint8_t*)memoryBlockGetPtr(data);
    for (int32_t i = 0; i < n; ++i) p[i] = (uint8_t)('a' + i);
    return answer;
}
int32_t OnPipeWrite(ObjectHandle self, ObjectHandle data, int32_t n) {
    ++writeCalls;
    lastCount = n;
    if (inner) {
        Pipe_WriteBytes(inner, data, n);
        return Pipe_Error(inner, 8) == 0 ? 1 : Pipe_Error(inner, 8);
    }
    const uint8_t* p = (const uint8_t*)memoryBlockGetPtr(data);
    /* Keeps at most the first 8 bytes. Each call overwrites them, so after a padded write
       lastBytes holds the padding bytes rather than the data. */
    for (int32_t i = 0; i < n && i < 8; ++i) lastBytes[i] = p[i];
    return answer;
}
/* Forwarding reports the inner pipe's count and answers 1. Otherwise it reports 3 and returns
   answer, so a check can tell the event's count apart from a default. */
int32_t OnPipeAvail(ObjectHandle self, int32_t* count) {
    ++availCalls;
    if (inner) {
        *count = Pipe_BytesAvailable(inner);
        return 1;
    }
    *count = 3;
    return answer;
}
int32_t OnPipeFlush(ObjectHandle self) {
    ++flushCalls;
    if (inner) Pipe_FlushOutput(inner);
    /* Answers 1 when forwarding, otherwise answer. */
    return inner ? 1 : answer;
}

/* ---- the package reader's event ---- */
static const char kPackage[] = "package0 a small package for the simulator";
/* packageAt is the read position in kPackage and is never reset, so only the first load in a run
   starts at the package's beginning. */
static int32_t packageAt, readerCalls;
/* Copies the next n characters of kPackage into the block and always answers 0, which counts as
   success. */
int32_t OnReaderRead(ObjectHandle self, ObjectHandle data, int32_t n) {
    ++readerCalls;
    uint8_t* p = (uint8_t*)memoryBlockGetPtr(data);
    for (int32_t i = 0; i < n; ++i) p[i] = (uint8_t)kPackage[packageAt++];
    return 0;
}
/* Writes to the reader are accepted and ignored. */
int32_t OnReaderWrite(ObjectHandle self, ObjectHandle data, int32_t n) { return 0; }

/* Prints "name=" and the object's text, or "name=nil" for a nil handle. It releases o itself, so
   callers pass a freshly returned object straight in and must not release it again. */
static void ObjectText(const char* name, ObjectHandle o) {
    if (!o) {
        Text(name, -1);
        Text("=nil\r\n", 6);
        return;
    }
    TextLine(name, Object_AsString(o));
    Release(o);
}

/* A pipe on the in-process simulator, asked to connect, with a session. */
static ObjectHandle SimPipe(const char* config) {
    /* The caller owns the returned pipe and releases it. Each caller calls Pipe_Listen on it
       before asking for a session. */
    ObjectHandle pipe = New("NewtonDILPipe");
    StringHandle tool = Make("sim"), text = Make(config);
    Pipe_OpenCTB(pipe, tool, text);
    ReleaseText(tool);
    ReleaseText(text);
    return pipe;
}

static void CheckLibrary(void) {
    /* Startup's result is printed here; Checks calls startup again and uses that second result to
       choose the path. */
    Line("startup", NewtonDILStartup());
    Line("has_adsp", NewtonDILHasADSP());
    Line("has_serial", NewtonDILHasSerial());
    Line("has_tcp", NewtonDILHasTCP());
    StringHandle sim = Make("sim");
    Line("has_ctb_sim", NewtonDILHasCTB(sim));
    ReleaseText(sim);
    /* Same query with a nil tool name, to record how a missing name is answered. */
    Line("has_ctb_empty", NewtonDILHasCTB(0));
    NewtonDILDumpObjects();
}

static void CheckOpening(void) {
    /* One pipe is opened through several connection kinds in turn, then closed. The readings after
       Close show what a closed pipe reports. */
    ObjectHandle pipe = New("NewtonDILPipe");
    Line("new_pipe_error", Pipe_Error(pipe, 8));
    Line("new_pipe_type", Pipe_ConnectionType(pipe, 16));
    Line("new_pipe_name_nil", Pipe_ConnectionName(pipe, 20) == 0);
    StringHandle name = Make("zone"), empty = 0;
    /* The second argument is a nil string. */
    Line("adsp_opens", Pipe_OpenADSP(pipe, name, empty));
    Line("adsp_error", Pipe_Error(pipe, 8));
    Line("adsp_closed", Pipe_IsOpen(pipe, 13));
    ReleaseText(name);
    /* A long tool name is cut in the connection name; no such tool. */
    StringHandle tool = Make("sim"), config = Make("name=Opened");
    Line("ctb_opens", Pipe_OpenCTB(pipe, tool, config));
    Line("ctb_type", Pipe_ConnectionType(pipe, 16));
    TextLine("ctb_name", Pipe_ConnectionName(pipe, 20));
    Line("ctb_open", Pipe_IsOpen(pipe, 13));
    Line("ctb_handle_set", Pipe_Handle(pipe, 4) != 0);
    /* The simulated device asks at once: Listen turns false, the request is there. */
    Line("listen", Pipe_Listen(pipe));
    Line("request", Pipe_ConnectionRequest(pipe));
    ReleaseText(tool);
    ReleaseText(config);
    /* Opened as custom on top of the CTB connection, with no Close in between. */
    Line("custom_opens", Pipe_OpenCustom(pipe));
    Line("custom_type", Pipe_ConnectionType(pipe, 16));
    Line("custom_listen", Pipe_Listen(pipe));
    Pipe_Close(pipe);
    Line("closed_type", Pipe_ConnectionType(pipe, 16));
    Line("closed_name_nil", Pipe_ConnectionName(pipe, 20) == 0);
    Release(pipe);
}

static void CheckSession(void) {
    ObjectHandle handler = RuntimeNewObject(kMyErrorsClass);
    /* The configuration text is handed to the sim tool. It includes two injected failures, which
       the name request and the global function call below run into. */
    ObjectHandle pipe = SimPipe("name=Image Test;info=7:240;fail=name:-48020;fail=cgfn:-48021");
    Pipe_Listen(pipe);
    ObjectHandle session = Pipe_NewSession(pipe, handler);
    Line("session", session != 0);
    Line("session_error", Session_Error(session, 12));
    ObjectHandle hp = Session_Pipe(session, 4);
    Line("session_pipe", hp == pipe);
    Release(hp);
    ObjectHandle hh = Session_ErrorHandler(session, 8);
    Line("session_handler", hh == handler);
    Release(hh);
    /* Set only once the session exists, so OnError's comparison refers to this session. */
    expectedSession = session;

    /* A device error: nil, the device's code, the handler's event with safeToRaiseExc true. */
    ObjectHandle name = Session_GetNewtonName(session);
    Line("failed_name_nil", name == 0);
    Line("failed_name_error", Session_Error(session, 12));
    Line("error_calls", errorCalls);
    Line("error_safe", lastSafe);
    Line("error_session", lastSessionMatches);
    Line("error_info_empty", lastInfoEmpty);
    /* The same request again, recording whether the name comes back once the injected failure has
       been reported. */
    ObjectText("name", Session_GetNewtonName(session));
    Line("name_error", Session_Error(session, 12));

    ObjectHandle info = Session_GetNewtonInfo(session);
    Line("info_height", Info_ScreenHeight(info, 24));
    Line("info_width", Info_ScreenWidth(info, 28));

    StringHandle status = Make("Backing up");
    Session_SetStatusText(session, status);
    ReleaseText(status);
    Line("status_error", Session_Error(session, 12));

    ObjectHandle data = Session_GetNewtonData(session);
    ObjectText("owner", Object_Slot(data, 0));
    Release(data);

    /* Global functions: the injected error first, then the sum; nil arguments are -50. */
    ObjectHandle args = Session_NewArray(session);
    /* Both integers and the array are released at the end of this check, after the extension calls
       that reuse args. */
    ObjectHandle a = Session_NewInt(session, 40), b = Session_NewInt(session, 2);
    Object_AppendArraySlot(args, a);
    Object_AppendArraySlot(args, b);
    Line("args_length", Object_Length(args, 28));
    StringHandle add = Make("Add");
    /* Zeroed here, so errors_reported counts only the error events from the global-function and
       root-method calls below. */
    errorCalls = 0;
    ObjectHandle sum = Session_CallGlobalFunction(session, add, args);
    /* The error code is recorded only when the call returns nil; a result means 0. */
    Line("add_injected", sum == 0 ? Session_Error(session, 12) : 0);
    sum = Session_CallGlobalFunction(session, add, args);
    Line("add", sum ? Object_AsInteger(sum) : -1);
    Line("add_type", sum ? Object_Type(sum, 24) : -1);
    Release(sum);
    Line("add_nil_args", Session_CallGlobalFunction(session, add, 0) == 0 ? Session_Error(session, 12) : 0);
    StringHandle nothing = Make("NoSuchFunction");
    Line("unknown_function", Session_CallGlobalFunction(session, nothing, args) == 0 ? Session_Error(session, 12) : 0);
    ReleaseText(nothing);
    ReleaseText(add);
    StringHandle echo = Make("Echo");
    ObjectHandle echoed = Session_CallRootMethod(session, echo, args);
    Line("echo_length", echoed ? Object_Length(echoed, 28) : -1);
    Release(echoed);
    ReleaseText(echo);
    Line("errors_reported", errorCalls);

    /* Packages through a reader's Read event, in chunks. */
    ObjectHandle reader = RuntimeNewObject(kMyReaderClass);
    /* The length excludes the terminating NUL: the package text is 38 characters. */
    Line("package", Session_LoadPackage(session, (int32_t)sizeof kPackage - 1, 16, reader));
    Line("package_reads", readerCalls);
    /* A nil reader: the error is recorded only when the load answers 0. */
    Line("package_nil_reader", Session_LoadPackage(session, 4, 4, 0) ? 0 : Session_Error(session, 12));
    Release(reader);

    /* Extensions. */
    ObjectHandle ext = Session_NewFrame(session);
    ObjectHandle title = Session_NewString(session, Make("tool"));
    StringHandle slot = Make("title");
    Object_SetFrameSlot(ext, slot, title);
    ReleaseText(slot);
    Line("load_extension", Session_LoadExtension(session, 7, ext));
    ObjectHandle called = Session_CallExtension(session, 7, args);
    Line("call_extension_type", called ? Object_Type(called, 24) : -1);
    Release(called);
    Session_RemoveExtension(session, 7);
    Line("remove_extension", Session_Error(session, 12));
    /* Removing extension 7 a second time, after it is already gone, to record that error as well. */
    Session_RemoveExtension(session, 7);
    Line("remove_again", Session_Error(session, 12));
    Line("idle", Session_Idle(session));
    Release(title);
    Release(ext);
    Release(a);
    Release(b);
    Release(args);

    /* The information record is a copy: it outlives the session. */
    Session_Disconnect(session);
    /* After Disconnect the session no longer hands out its pipe. The pipe object itself is still
       held by this check and is released last. */
    ObjectHandle none = Session_Pipe(session, 4);
    Line("disconnected_pipe_nil", none == 0);
    Line("pipe_stays_open", Pipe_IsOpen(pipe, 13));
    Release(session);
    /* Read after the session's release; this works only because the record does not depend on the
       session. */
    Line("info_after_session", Info_TargetProtocol(info, 68));
    Release(info);
    /* A freshly made record with no session behind it. */
    ObjectHandle blank = New("NewtonInfo");
    Line("new_info_reads_0", Info_ScreenHeight(blank, 24));
    Release(blank);
    Release(pipe);
    Release(handler);
}

static void CheckConnect(void) {
    ObjectHandle handler = RuntimeNewObject(kMyErrorsClass);
    ObjectHandle session = New("NewtonDILSession");
    expectedSession = session;
    /* Connect with a nil pipe, before any handler has been attached. */
    Line("connect_nil", Session_Connect(session, 0, handler));
    /* A handler set by an earlier connection hears a refused one, with safeToRaiseExc false. */
    ObjectHandle first = SimPipe("");
    Pipe_Listen(first);
    Line("connect_first", Session_Connect(session, first, handler));
    Release(first);
    ObjectHandle refusing = SimPipe("fail=sess:-48030");
    Pipe_Listen(refusing);
    /* Zeroed so connect_refused_calls counts only the refused connection's events. */
    errorCalls = 0;
    Line("connect_refused", Session_Connect(session, refusing, handler));
    Line("connect_refused_error", Session_Error(session, 12));
    Line("connect_refused_calls", errorCalls);
    Line("connect_refused_safe", lastSafe);
    Release(refusing);
    ObjectHandle pipe = SimPipe("name=Connected");
    Pipe_Listen(pipe);
    Line("connect", Session_Connect(session, pipe, handler));
    ObjectText("connect_name", Session_GetNewtonName(session));
    /* Held across the shutdown, to check below what an object from before the restart still
       yields. */
    ObjectHandle kept = Session_GetNewtonName(session);
    /* After a shutdown errors still reach the debugger output, not the handler. */
    NewtonDILShutdown();
    /* Zeroed after the shutdown, so after_shutdown_calls counts only events from the late request,
       which the existing comment expects to be 0. */
    errorCalls = 0;
    ObjectHandle late = Session_GetNewtonName(session);
    Line("after_shutdown_nil", late == 0);
    Line("after_shutdown_error", Session_Error(session, 12) != 0);
    Line("after_shutdown_calls", errorCalls);
    /* Later checks depend on this restart, since they open pipes and sessions again. */
    Line("restart", NewtonDILStartup());
    /* An object from before the shutdown holds nothing the library still knows. */
    errorCalls = 0;
    StringHandle stale = Object_AsString(kept);
    Line("kept_after_restart_empty", stale == 0);
    ReleaseText(stale);
    Line("kept_after_restart_reported", errorCalls);
    Release(kept);
    Release(session);
    Release(pipe);
    Release(handler);
}

/* Each form of the overloaded Connect and NewSession, named by its parameter types. */
static void CheckOverloads(void) {
    /* Two distinct handlers, so keeping the earlier handler can be told apart from setting a new
       one. */
    ObjectHandle handler = RuntimeNewObject(kMyErrorsClass), other = RuntimeNewObject(kMyErrorsClass);
    ObjectHandle pipe = SimPipe("name=Overloads");
    Pipe_Listen(pipe);
    ObjectHandle withHandler = Pipe_NewSession1(pipe, handler);
    ObjectHandle h = Session_ErrorHandler(withHandler, 8);
    Line("new_session_handler_form", h == handler);
    Release(h);
    Release(withHandler);
    ObjectHandle plain = SimPipe("name=Plain");
    Pipe_Listen(plain);
    /* The form without a handler; its session's handler is expected to read back nil. */
    ObjectHandle without = Pipe_NewSession0(plain);
    Line("new_session_plain_form", without != 0);
    h = Session_ErrorHandler(without, 8);
    Line("new_session_plain_no_handler", h == 0);
    Release(h);
    ObjectText("new_session_plain_name", Session_GetNewtonName(without));
    Release(without);
    Release(plain);

    ObjectHandle session = New("NewtonDILSession");
    ObjectHandle first = SimPipe(""), second = SimPipe(""), third = SimPipe("");
    Pipe_Listen(first);
    Pipe_Listen(second);
    Pipe_Listen(third);
    Line("connect_two_form", Session_Connect2(session, first, other));
    /* Connect(pipe) keeps the handler; Connect(pipe, nil) removes it. */
    Line("connect_one_form", Session_Connect1(session, second));
    h = Session_ErrorHandler(session, 8);
    Line("connect_one_keeps_handler", h == other);
    Release(h);
    Line("connect_two_nil", Session_Connect2(session, third, 0));
    h = Session_ErrorHandler(session, 8);
    Line("connect_two_nil_removes", h == 0);
    Release(h);
    /* Connect1 with a nil pipe. */
    Line("connect_one_nil", Session_Connect1(session, 0));
    Release(session);
    Release(first);
    Release(second);
    Release(third);
    Release(pipe);
    Release(handler);
    Release(other);
}

/* The session made here is never released by this check: the handler's RuntimeUnlockObject drops
   that reference, so a Release here would free it twice. */
static void CheckHandlerDropsSession(void) {
    ObjectHandle handler = RuntimeNewObject(kMyErrorsClass);
    ObjectHandle pipe = SimPipe("fail=name:-48040");
    Pipe_Listen(pipe);
    ObjectHandle session = Pipe_NewSession(pipe, handler);
    expectedSession = session;
    errorCalls = 0;
    /* Armed just before the request that meets the injected failure, so the drop happens inside
       that call. */
    dropInHandler = session;
    ObjectHandle name = Session_GetNewtonName(session);   /* the session goes inside this call */
    Line("dropped_in_handler_nil", name == 0);
    Line("dropped_in_handler_calls", errorCalls);
    Line("pipe_survives", Pipe_IsOpen(pipe, 13));
    Release(pipe);
    Release(handler);
}

static void CheckRawTransfers(void) {
    /* An object of kMyPipeClass, opened as custom, so the transfers below reach the OnPipe*
       events. Before the first write, answer is set to 1. */
    ObjectHandle custom = RuntimeNewObject(kMyPipeClass);
    Pipe_OpenCustom(custom);
    /* Static storage wrapped as a block. It is used only by the plain pipe below, whose transfers
       fail. */
    static uint8_t somewhere[16];
    ObjectHandle six = newMemoryBlock(6), four = newMemoryBlock(4), unknown = PtrToMemoryBlock(somewhere);
    uint8_t* p = (uint8_t*)memoryBlockGetPtr(six);
    for (int i = 0; i < 6; ++i) p[i] = (uint8_t)(i + 1);
    answer = 1;
    /* Six bytes 1..6. The existing comment expects a second write event carrying 2 padding bytes,
       which overwrite lastBytes and lastCount. */
    Pipe_WriteBytes(custom, six, 6);
    Line("write_error", Pipe_Error(custom, 8));
    Line("write_calls", writeCalls);   /* 6 bytes, then 2 of padding */
    Line("write_padding", lastCount);
    Line("padding_zero", lastBytes[0] == 0 && lastBytes[1] == 0);
    /* If one Read event gets all 6 bytes, p[5] becomes 'a'+5, which is 102. */
    Pipe_ReadBytes(custom, six, 6);
    Line("read_calls", readCalls);
    Line("read_padding", lastCount);
    Line("read_byte", p[5]);
    /* Reset so aligned_read_calls counts only the next transfer; a count of 4 leaves no remainder
       to pad. */
    readCalls = 0;
    Pipe_ReadBytes(custom, six, 8 - 4);
    Line("aligned_read_calls", readCalls);
    /* A 4-byte block asked for 10 bytes, and then a negative count; each records the pipe's
       resulting error. */
    Pipe_ReadBytes(custom, four, 10);
    Line("short_block", Pipe_Error(custom, 8));
    Pipe_ReadBytes(custom, six, -1);
    Line("negative_count", Pipe_Error(custom, 8));
    /* A custom pipe's event answering 0 counts as success. */
    answer = 0;
    /* With answer at 0, the non-forwarding OnPipeAvail reports 3. */
    Line("avail", Pipe_BytesAvailable(custom));
    Line("avail_error", Pipe_Error(custom, 8));
    Pipe_FlushOutput(custom);
    Line("flush_error", Pipe_Error(custom, 8));
    Line("flush_calls", flushCalls);
    Release(custom);
    /* A custom pipe of the plain class has no events: every transfer is -28,
       and the pipe trace reports the failed read and write. */
    ObjectHandle plain = New("NewtonDILPipe");
    Pipe_OpenCustom(plain);
    /* Turned on just around the read and write the existing comment says the trace reports, and
       off again before BytesAvailable. */
    NewtonDILDebug(0, 0, 1);
    Pipe_ReadBytes(plain, unknown, 10);
    Line("no_events_read", Pipe_Error(plain, 8));
    Pipe_WriteBytes(plain, unknown, 12);
    Line("no_events_write", Pipe_Error(plain, 8));
    NewtonDILDebug(0, 0, 0);
    Pipe_BytesAvailable(plain);
    Line("no_events_avail", Pipe_Error(plain, 8));
    Release(plain);
    Release(six);
    Release(four);
    Release(unknown);
}

static void CheckForwarding(void) {
    /* A custom pipe whose events forward to a pipe on the simulator. */
    inner = SimPipe("name=Forwarded");
    Pipe_Listen(inner);
    ObjectHandle outer = RuntimeNewObject(kMyPipeClass);
    Pipe_OpenCustom(outer);
    /* The inner pipe takes the device's request with a session of its own. */
    ObjectHandle innerSession = Pipe_NewSession(inner, 0);
    /* Zeroed, so the counts below cover only the session creation and the name request made
       through the outer pipe. */
    readCalls = writeCalls = 0;
    NewtonDILDebug(0, 0, 1);
    ObjectHandle session = Pipe_NewSession(outer, 0);
    Line("forwarded_session", session != 0);
    ObjectText("forwarded_name", session ? Session_GetNewtonName(session) : 0);
    NewtonDILDebug(0, 0, 0);
    /* Only checked for being nonzero, since the number of events depends on how the traffic is
       split. */
    Line("forwarded_reads", readCalls > 0);
    Line("forwarded_writes", writeCalls > 0);
    Release(session);
    Release(outer);
    Release(innerSession);
    Release(inner);
    inner = 0;
}

/* Parses a decimal environment variable with up to 7 digits, so "5555" gives 5555. It returns 0
   when the variable is unset or too long for the buffer, and callers treat 0 as "skip this check". */
static int32_t EnvNumber(const char* name) {
    char digits[8];
    unsigned n = GetEnvironmentVariableA(name, digits, sizeof digits);
    if (n == 0 || n >= sizeof digits) return 0;
    int32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

/* Over a serial line when NEWTON_TEST_COM names the COM port the simulator is on. */
static void CheckSerial(void) {
    int32_t port = EnvNumber("NEWTON_TEST_COM");
    if (!port) return;
    ObjectHandle pipe = New("NewtonDILPipe");
    Line("serial_opens", Pipe_OpenSerial(pipe, port, 38400));
    Line("serial_type", Pipe_ConnectionType(pipe, 16));
    TextLine("serial_name", Pipe_ConnectionName(pipe, 20));
    /* Polls every 10 ms for at most 3000 tries, about 30 seconds, and stops as soon as Listen
       answers false. */
    for (int i = 0; i < 3000 && Pipe_Listen(pipe); ++i) Sleep(10);
    Line("serial_request", Pipe_ConnectionRequest(pipe));
    /* The timeout is set before the session is asked for, so the session's requests run with it. */
    Pipe_SetTimeout(pipe, 10);
    ObjectHandle session = Pipe_NewSession(pipe, 0);
    ObjectText("serial_device", session ? Session_GetNewtonName(session) : 0);
    ObjectHandle info = session ? Session_GetNewtonInfo(session) : 0;
    Line("serial_info_width", info ? Info_ScreenWidth(info, 28) : -1);
    Release(info);
    Release(session);
    Release(pipe);
}

static void CheckTcp(void) {
    int32_t port = EnvNumber("NEWTON_TEST_PORT");
    if (!port) return;
    ObjectHandle pipe = New("NewtonDILPipe");
    Line("tcp_opens", Pipe_OpenTCP(pipe, port));
    TextLine("tcp_name", Pipe_ConnectionName(pipe, 20));
    /* Listening until the state changes; the simulator may already have
       dialled in by the first look, so how often Listen answered true is
       not checked. */
    for (int i = 0; i < 3000 && Pipe_Listen(pipe); ++i) Sleep(10);
    Line("tcp_request", Pipe_ConnectionRequest(pipe));
    Pipe_SetTimeout(pipe, 10);
    ObjectHandle session = Pipe_NewSession(pipe, 0);
    ObjectText("tcp_device", session ? Session_GetNewtonName(session) : 0);
    StringHandle status = Make("over TCP");
    if (session) Session_SetStatusText(session, status);
    ReleaseText(status);
    Release(session);   /* disconnects: the simulator program ends */
    Release(pipe);
}

/* Without DIL2.dll: objects are made, every call answers the library's absence. */
static void CheckWithoutLibrary(void) {
    /* Runs only when startup failed. Each call's result and the error it leaves are recorded,
       including a Connect on a pipe made without the library. */
    ObjectHandle pipe = New("NewtonDILPipe");
    Line("bare_pipe_error", Pipe_Error(pipe, 8));
    Line("bare_tcp_opens", Pipe_OpenTCP(pipe, 1));
    Line("bare_tcp_error", Pipe_Error(pipe, 8));
    Pipe_OpenCustom(pipe);
    ObjectHandle session = New("NewtonDILSession");
    Line("bare_session_error", Session_Error(session, 12));
    Line("bare_new_session_nil", Pipe_NewSession(pipe, 0) == 0);
    Line("bare_new_session_error", Pipe_Error(pipe, 8));
    Line("bare_connect", Session_Connect(session, pipe, 0));
    Line("bare_connect_error", Session_Error(session, 12));
    Line("bare_name_nil", Session_GetNewtonName(session) == 0);
    /* Records the library's allocated-memory figure in this state. */
    Line("bare_memory", NewtonDILAllocatedMemory());
    Release(session);
    Release(pipe);
}

/* The order matters: CheckConnect shuts down and restarts the library, CheckForwarding relies on
   the global inner starting at 0, and objects_left is read only after every check has released its
   objects. */
void Checks(void) {
    CheckLibrary();
    /* A second startup call. Any nonzero result switches to the no-library checks and skips all
       the others. */
    if (NewtonDILStartup() != 0) {
        CheckWithoutLibrary();
        return;
    }
    CheckOpening();
    CheckSession();
    CheckConnect();
    CheckHandlerDropsSession();
    CheckOverloads();
    CheckRawTransfers();
    CheckForwarding();
    CheckTcp();
    CheckSerial();
    Line("objects_left", NewtonDILObjCount());
}
