/* What both sides of the repaint benchmark share: the layout of the
   hundred buttons and the timed loop. Included by C code of an image
   (no C library) and by a plain Win32 program. */
#ifndef REPAINT_TIMING_H
#define REPAINT_TIMING_H

#define BENCH_COLUMNS 10
#define BENCH_ROWS 10
#define BENCH_BUTTON_W 60
#define BENCH_BUTTON_H 22
#define BENCH_GAP 4
#define BENCH_LEFT(i) (BENCH_GAP + ((i) % BENCH_COLUMNS) * (BENCH_BUTTON_W + BENCH_GAP))
#define BENCH_TOP(i) (BENCH_GAP + ((i) / BENCH_COLUMNS) * (BENCH_BUTTON_H + BENCH_GAP))
/* Repaints are timed in batches; the best batch counts, as the machine is
   shared and a batch the system took the processor from says nothing about
   either side. */
#define BENCH_BATCHES 10
#define BENCH_BATCH 20
/* The client area both windows show all hundred buttons in (the image's
   window description in CMakeLists.txt gives the same size). */
#define BENCH_CLIENT_W 648
#define BENCH_CLIENT_H 268

/* Image code has no system headers. */
#ifndef _WINDOWS_
int __attribute__((stdcall)) QueryPerformanceCounter(long long* counter);
int __attribute__((stdcall)) QueryPerformanceFrequency(long long* frequency);
int __attribute__((stdcall)) RedrawWindow(void* hwnd, const void* rect, void* region, unsigned flags);
#endif

/* RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW */
#define BENCH_REDRAW_FLAGS (0x0001 | 0x0004 | 0x0080 | 0x0100)

/* Microseconds per repaint of the whole window, children included, in the
   best batch (floating point: image code has no 64-bit division routine). */
static int BenchRepaintMicroseconds(void* hwnd) {
    long long frequency, start, end, best = -1;
    int batch, i;
    QueryPerformanceFrequency((void*)&frequency);
    RedrawWindow(hwnd, 0, 0, BENCH_REDRAW_FLAGS);
    for (batch = 0; batch < BENCH_BATCHES; ++batch) {
        QueryPerformanceCounter((void*)&start);
        for (i = 0; i < BENCH_BATCH; ++i) RedrawWindow(hwnd, 0, 0, BENCH_REDRAW_FLAGS);
        QueryPerformanceCounter((void*)&end);
        if (best < 0 || end - start < best) best = end - start;
    }
    return (int)((double)best * 1000000.0 / (double)frequency / BENCH_BATCH);
}

#endif
