/*
 * Answers the locale text services from the system's ANSI code page and the user's default locale:
 * lead bytes, in-place case conversion, CT_CTYPE1 character types, ordered comparison and number
 * separators. Each service first checks the test switch, and while it is on the service answers
 * from the ASCII double-byte simulation instead. On the NT family, Compare widens both texts to
 * UTF-16 through WideText before comparing them; on other platforms it compares the ANSI bytes
 * directly.
 */
#include "runtime/core/text/textlocale.h"

#include <windows.h>

#include "runtime/core/base/heap.h"
#include "runtime/core/text/textlocaleascii.h"

namespace vx::textlocale {

// CharType hands back the system's type word unchanged, so the runtime's kType bits must have the
// same values as the C1_ bits.
static_assert(kTypeUpper == C1_UPPER && kTypeLower == C1_LOWER && kTypeDigit == C1_DIGIT && kTypeSpace == C1_SPACE &&
                  kTypePunct == C1_PUNCT && kTypeControl == C1_CNTRL && kTypeBlank == C1_BLANK &&
                  kTypeXDigit == C1_XDIGIT && kTypeAlpha == C1_ALPHA,
              "character type bits are the system's CT_CTYPE1 bits");

namespace {

bool Simulated() { return ascii::gSimulateDoubleByte.load(std::memory_order_relaxed); }

bool IsNtFamily() {
    // The platform is asked only once, and the static keeps the answer for every later Compare; a
    // failed GetVersionExA counts as not NT.
    static const bool nt = [] {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof(info);
        return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return nt;
}

// Maps CompareString's three results to -1, 0 and 1; any other value, including the 0 returned on
// failure, becomes kCompareFailed.
int FromCompareResult(int result) {
    switch (result) {
        case CSTR_LESS_THAN:
            return -1;
        case CSTR_EQUAL:
            return 0;
        case CSTR_GREATER_THAN:
            return 1;
        default:
            return kCompareFailed;
    }
}

// A text converted to UTF-16 with the ANSI code page; short texts stay on
// the stack, longer ones go to the runtime heap.
class WideText {
public:
    // An empty or negative length leaves ok() true with length 0, which CompareStringW treats as
    // an empty text. The first call only measures. A text needing more than 256 UTF-16 units goes
    // to the heap; for example, 300 units take 600 bytes.
    WideText(const char* text, int32_t n) {
        if (n <= 0) return;
        const int needed = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
        if (needed <= 0) {
            ok_ = false;
            return;
        }
        if (needed > kInline) {
            heapBytes_ = size_t(needed) * sizeof(wchar_t);
            data_ = static_cast<wchar_t*>(RuntimeHeapAllocate(heapBytes_));
            if (!data_) {
                heapBytes_ = 0;
                ok_ = false;
                return;
            }
        } else {
            data_ = inline_;
        }
        length_ = MultiByteToWideChar(CP_ACP, 0, text, n, data_, needed);
        ok_ = length_ > 0;
    }
    // Memory is released only when it came from the heap, which is exactly when heapBytes_ is
    // nonzero.
    ~WideText() {
        if (heapBytes_) RuntimeHeapRelease(data_, heapBytes_);
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    bool ok() const { return ok_; }
    // data_ stays null for an empty text, so the zeroed inline buffer is used in its place.
    const wchar_t* data() const { return data_ ? data_ : inline_; }
    int length() const { return length_; }

private:
    static constexpr int kInline = 256;
    wchar_t inline_[kInline] = {};
    wchar_t* data_ = nullptr;
    size_t heapBytes_ = 0;
    int length_ = 0;
    bool ok_ = true;
};

char LocaleSeparator(LCTYPE type, char fallback) {
    char buffer[8] = {};
    // Only the first byte of the locale's separator is used; a failed call or an empty entry gives
    // the ASCII default.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof(buffer)) <= 0 || buffer[0] == 0) return fallback;
    return buffer[0];
}

}  // namespace

bool IsLeadByte(uint8_t byte) {
    if (Simulated()) return ascii::IsLeadByte(byte, true);
    return IsDBCSLeadByte(byte) != 0;
}

void UpperBuffer(char* text, int32_t n) {
    if (Simulated()) return ascii::ConvertBuffer<ascii::Upper>(text, n, true);
    if (n > 0) CharUpperBuffA(text, DWORD(n));
}

void LowerBuffer(char* text, int32_t n) {
    if (Simulated()) return ascii::ConvertBuffer<ascii::Lower>(text, n, true);
    if (n > 0) CharLowerBuffA(text, DWORD(n));
}

uint16_t CharType(const char* text, int32_t n) {
    if (Simulated()) return ascii::CharType(text, n, true);
    if (n <= 0) return 0;
    // A lead byte takes its trail byte along when there is one, so the type returned, the first
    // word only, is that of the whole character.
    const int count = IsDBCSLeadByte(uint8_t(text[0])) && n >= 2 ? 2 : 1;
    WORD types[2] = {};
    if (!GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, text, count, types)) return 0;
    return types[0];
}

int Compare(const char* a, int32_t na, const char* b, int32_t nb, bool ignoreCase) {
    if (Simulated()) return ascii::Compare(a, na, b, nb, ignoreCase);
    const DWORD flags = ignoreCase ? NORM_IGNORECASE : 0;
    if (!IsNtFamily()) {
        return FromCompareResult(CompareStringA(LOCALE_USER_DEFAULT, flags, a, na, b, nb));
    }
    // The NT family compares UTF-16 text, converted with the ANSI code page.
    WideText wa(a, na), wb(b, nb);
    if (!wa.ok() || !wb.ok()) return kCompareFailed;
    return FromCompareResult(
        CompareStringW(LOCALE_USER_DEFAULT, flags, wa.data(), wa.length(), wb.data(), wb.length()));
}

char DecimalSeparator() { return LocaleSeparator(LOCALE_SDECIMAL, ascii::kDecimalSeparator); }

char ThousandsSeparator() { return LocaleSeparator(LOCALE_STHOUSAND, ascii::kThousandsSeparator); }

void SimulateDoubleByteForTesting(bool on) { ascii::gSimulateDoubleByte.store(on); }

}  // namespace vx::textlocale
