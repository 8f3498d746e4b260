/*
 * Encodes and checks the records kept on B-tree pages: row records with a field per non-null
 * column, catalog records naming an object and its root page, and interior records holding a child
 * page and a key. parsePage validates a whole page and lists its record offsets. walkFields
 * validates a row's fields and drives decodeRow, decodeColumns and checkRow. Keys come from stored
 * records (rowKey, recordKey) or from values (keyFromValues); both routes pass through
 * appendStored's form and appendKeyField, so the same values give the same key bytes.
 */
#include "runtime/database/store/record.h"

#include <cstring>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/format.h"

namespace vx {
namespace db {
namespace {

// Size of a stored value of a fixed-size type; 0 for length-prefixed types.
int fixedSize(uint8_t type) {
    // Codes 5 and 14 are missing here because they carry a 4-byte length prefix and their callers
    // size them. Any other code that gives 0 is unknown, and the record is reported as corrupt.
    switch (type) {
        case 2:
            return 2;
        case 3:
        case 6:
        case 15:
        case 16:
            return 4;
        case 7:
            return 8;
        case 8:
        case 9:
            return 6;
        case 12:
            return 1;
        default:
            return 0;
    }
}

// Appends the key form of one stored value (type code, value bytes).
void appendKeyField(std::string& out, uint8_t type, const uint8_t* v, size_t n) {
    // Every present value starts with 0x01, while rowKey and keyFromValues write a null as a lone
    // 0x00, so compared as bytes a null comes before any value of that column.
    out.push_back(char(0x01));
    switch (type) {
        case 2:
        case 3:
        case 15:
        case 16: {
            // Flipping the top bit of the first stored byte puts non-negative values above
            // negative ones: 0 stored as 00 00 becomes 80 00, and -1 stored as FF FF becomes 7F
            // FF.
            size_t at = out.size();
            out.append(reinterpret_cast<const char*>(v), n);
            out[at] = char(uint8_t(out[at]) ^ 0x80);
            break;
        }
        case 5:
        case 14:
            // Skips the 4-byte length prefix, so the key holds only the collated text and no
            // length.
            appendCollatedText(out, v + 4, n - 4);
            break;
        case 6:
        case 7: {
            size_t at = out.size();
            out.append(reinterpret_cast<const char*>(v), n);
            // A value with the sign bit set has every byte inverted, so a larger magnitude gives
            // smaller bytes. Any other value only gets its sign bit set, which lifts it above all
            // the inverted ones.
            if (uint8_t(out[at]) & 0x80) {
                for (size_t i = at; i < out.size(); ++i) out[i] = char(~uint8_t(out[i]));
            } else {
                out[at] = char(uint8_t(out[at]) | 0x80);
            }
            break;
        }
        default:  // 8, 9, 12: as stored
            out.append(reinterpret_cast<const char*>(v), n);
            break;
    }
}

// Writes the form that fixedSize and readValue expect. That is 2 or 4 bytes for integers, a Float
// narrowed to 4 bytes, a Double as its high then low 32 bits, 6 raw bytes, one byte 0 or 1, or a
// 4-byte length followed by the bytes.
void appendStored(std::string& out, const Value& v) {
    uint8_t b[8];
    switch (v.type) {
        case ColType::Smallint:
            put16(b, uint32_t(v.i));
            out.append(reinterpret_cast<char*>(b), 2);
            break;
        case ColType::Integer:
        case ColType::LongVarchar:
        case ColType::LongVarbinary:
            put32(b, uint32_t(v.i));
            out.append(reinterpret_cast<char*>(b), 4);
            break;
        case ColType::Float: {
            float f = float(v.d);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(b, u);
            out.append(reinterpret_cast<char*>(b), 4);
            break;
        }
        case ColType::Double: {
            uint64_t u;
            std::memcpy(&u, &v.d, 8);
            put32(b, uint32_t(u >> 32));
            put32(b + 4, uint32_t(u));
            out.append(reinterpret_cast<char*>(b), 8);
            break;
        }
        case ColType::Date:
        case ColType::Time:
            out.append(reinterpret_cast<const char*>(v.raw), 6);
            break;
        case ColType::Boolean:
            out.push_back(char(v.i ? 1 : 0));
            break;
        default:  // Char, Binary
            put32(b, uint32_t(v.s.size()));
            out.append(reinterpret_cast<char*>(b), 4);
            out.append(v.s);
            break;
    }
}

// Finds column `col` among a row record's fields; false when absent.
Status findField(const uint8_t* rec, size_t len, int col, bool& found, uint8_t& type, const uint8_t*& val, size_t& n) {
    // Keeps walking after a match so that a malformed later field still fails. With a column
    // stored twice, the first field wins. The column is not checked against a column count here.
    found = false;
    size_t p = kRowFields;
    while (p < len) {
        if (len - p < 2) return corrupt("truncated field header");
        uint8_t c = rec[p], t = rec[p + 1];
        p += 2;
        size_t sz;
        // Length-prefixed codes are sized by their 4-byte length; `len - p - 4` cannot wrap
        // because at least 4 bytes were just shown to remain.
        if (t == 5 || t == 14) {
            if (len - p < 4) return corrupt("truncated field length");
            uint32_t l = get32(rec + p);
            if (l > len - p - 4) return corrupt("field length past the record");
            sz = 4 + size_t(l);
        } else {
            int f = fixedSize(t);
            if (f == 0) return corrupt("unknown type code " + std::to_string(t));
            if (size_t(f) > len - p) return corrupt("field past the record");
            sz = size_t(f);
        }
        if (c == col && !found) {
            found = true;
            type = t;
            val = rec + p;
            n = sz;
        }
        p += sz;
    }
    return Status();
}

}  // namespace

// Checks the page type, that the page holds its own number, and that the used length fits
// kPageCapacity. It then walks the records packed from kPageHeader, each opening with a 16-bit
// length. On failure, offsets keeps the records accepted before the bad one.
Status parsePage(const uint8_t* page, uint32_t pageNo, std::vector<uint16_t>& offsets) {
    offsets.clear();
    uint32_t type = get32(page + kPgType);
    if (type != kCatalogLeaf && type != kTableLeaf && type != kInterior)
        return corrupt("unknown page type on page " + std::to_string(pageNo));
    if (get32(page + kPgNumber) != pageNo)
        return corrupt("page " + std::to_string(pageNo) + " holds another page's number");
    uint32_t used = get16(page + kPgUsed);
    if (used > kPageCapacity) return corrupt("used length past the page");
    uint32_t minLen = type == kCatalogLeaf ? kCatName : type == kTableLeaf ? kRowFields : kIntKey;
    uint32_t p = kPageHeader, end = kPageHeader + used;
    while (p < end) {
        if (end - p < kRecHeader) return corrupt("truncated record header");
        uint32_t len = get16(page + p);
        if (len < minLen || len > end - p) return corrupt("bad record length on page " + std::to_string(pageNo));
        uint8_t st = page[p + kRecStatus];
        if (st != kLive && st != kDeleted) return corrupt("bad record status");
        // The stored name length must cover exactly the bytes after kCatName, which lets recordKey
        // take the name as len - kCatName. The sum is taken in 64 bits so a huge stored length
        // cannot wrap into a match.
        if (type == kCatalogLeaf && uint64_t(get32(page + p + kCatNameLength)) + kCatName != len)
            return corrupt("catalog name length does not match its record");
        offsets.push_back(uint16_t(p));
        p += len;
    }
    return Status();
}

// setRecordStatus writes this field together with the status byte, keeping only the generation
// bits inside kGenMask.
uint32_t recordGeneration(const uint8_t* rec) { return get24(rec + kRecGeneration); }

void setRecordStatus(uint8_t* rec, uint8_t status, uint32_t generation) {
    rec[kRecStatus] = status;
    put24(rec + kRecGeneration, generation & kGenMask);
}

// Starts from a zeroed fixed part of kRowFields bytes and adds one field per non-null value:
// column index byte, type byte, stored bytes. Nulls are left out, and decoding reads an absent
// column as Null. The length, status and generation are written last, once the size is known.
Status encodeRow(uint32_t rowId, const Row& row, uint32_t generation, std::string& out) {
    if (row.size() > kMaxColumns) return Status(Err::TooManyColumns, "Too many columns");
    out.assign(kRowFields, '\0');
    put32(reinterpret_cast<uint8_t*>(&out[kRowId]), rowId);
    for (size_t c = 0; c < row.size(); ++c) {
        const Value& v = row[c];
        if (v.isNull()) continue;
        if (!storableType(uint8_t(v.type)))
            return Status(Err::Unsupported, "a value of an unsupported column type was given");
        // Oversized text or binary is refused before it is copied. The check after each field
        // catches the record as a whole outgrowing kMaxRecord.
        if ((v.type == ColType::Char || v.type == ColType::Binary) && v.s.size() > kMaxRecord)
            return Status(Err::TooLong, "Insert failed: data too long");
        out.push_back(char(c));
        out.push_back(char(v.type));
        appendStored(out, v);
        if (out.size() > kMaxRecord) return Status(Err::TooLong, "Insert failed: data too long");
    }
    uint8_t* r = reinterpret_cast<uint8_t*>(&out[0]);
    put16(r, uint32_t(out.size()));
    setRecordStatus(r, kLive, generation);
    return Status();
}

namespace {

// Walks a row record's fields with every check a decode makes, calling
// `each(column, type, bytes)` for each field; the first failure stops it.
template <class F>
Status walkFields(const uint8_t* rec, size_t len, size_t columnCount, F&& each) {
    if (len < kRowFields) return corrupt("short row record");
    size_t p = kRowFields;
    while (p < len) {
        if (len - p < 2) return corrupt("truncated field header");
        uint8_t c = rec[p], t = rec[p + 1];
        p += 2;
        // This bound keeps out[c] inside the row that decodeRow and decodeColumns resize to
        // columnCount.
        if (c >= columnCount) return corrupt("field for column " + std::to_string(c) + " past the table's columns");
        size_t n;
        if (t == 5 || t == 14) {
            if (len - p < 4) return corrupt("truncated field length");
            uint32_t l = get32(rec + p);
            if (l > len - p - 4) return corrupt("field length past the record");
            n = 4 + size_t(l);
        } else {
            int f = fixedSize(t);
            if (f == 0) return corrupt("unknown type code " + std::to_string(t));
            if (size_t(f) > len - p) return corrupt("field past the record");
            n = size_t(f);
        }
        // Fields are reported in stored order, so a column stored twice reaches the callback
        // twice, and decodeRow keeps the later value.
        each(c, t, rec + p);
        p += n;
    }
    return Status();
}

// The text buffer keeps its capacity and raw is left as it was; type Null alone marks the value
// empty.
void resetValue(Value& v) {
    v.type = ColType::Null;
    v.i = 0;
    v.d = 0;
    v.s.clear();
}

// One stored value (already bounds-checked) into `v`.
void readValue(uint8_t t, const uint8_t* q, Value& v) {
    // The stored code is used directly as the ColType, matching encodeRow, which writes
    // char(v.type).
    v.type = ColType(t);
    switch (t) {
        case 5:
        case 14:
            // walkFields has already checked this length against the record, so the assign stays
            // inside it.
            v.s.assign(reinterpret_cast<const char*>(q + 4), get32(q));
            break;
        case 2:
            // Code 2 is sign-extended from 16 bits and code 3 from 32 bits, while codes 15 and 16
            // are read unsigned.
            v.i = int16_t(get16(q));
            break;
        case 3:
            v.i = int32_t(get32(q));
            break;
        case 15:
        case 16:
            v.i = get32(q);
            break;
        case 6: {
            uint32_t u = get32(q);
            float f32;
            std::memcpy(&f32, &u, 4);
            v.d = f32;
            break;
        }
        case 7: {
            // High half first, the order in which appendStored writes a double.
            uint64_t u = uint64_t(get32(q)) << 32 | get32(q + 4);
            std::memcpy(&v.d, &u, 8);
            break;
        }
        case 12:
            v.i = q[0];
            break;
        default:
            // Reached by codes 8 and 9, whose 6 bytes go into raw unchanged.
            std::memcpy(v.raw, q, 6);
            break;
    }
}

}  // namespace

// rowId is set before the fields are checked, so it holds a value even when the decode fails.
// Columns with no field stay Null.
Status decodeRow(const uint8_t* rec, size_t len, size_t columnCount, uint32_t& rowId, Row& out) {
    if (len < kRowFields) return corrupt("short row record");
    rowId = get32(rec + kRowId);
    // Values are reset in place, so a row buffer read into again keeps its
    // text buffers instead of freeing and allocating them per row.
    out.resize(columnCount);
    for (Value& v : out) resetValue(v);
    return walkFields(rec, len, columnCount, [&](uint8_t c, uint8_t t, const uint8_t* q) {
        readValue(t, q, out[c]);
    });
}

// Every field is still validated, but only columns flagged in wanted are converted. Unflagged
// columns, and columns past wanted's size, stay Null.
Status decodeColumns(const uint8_t* rec, size_t len, size_t columnCount, const std::vector<uint8_t>& wanted,
                     uint32_t& rowId, Row& out) {
    if (len < kRowFields) return corrupt("short row record");
    rowId = get32(rec + kRowId);
    out.resize(columnCount);
    for (Value& v : out) resetValue(v);
    return walkFields(rec, len, columnCount, [&](uint8_t c, uint8_t t, const uint8_t* q) {
        if (c < wanted.size() && wanted[c]) readValue(t, q, out[c]);
    });
}

// Runs every decode check without building values.
Status checkRow(const uint8_t* rec, size_t len, size_t columnCount) {
    return walkFields(rec, len, columnCount, [](uint8_t, uint8_t, const uint8_t*) {});
}

// Without key columns, the key is the 4 stored row-id bytes, the same as rowIdKey builds.
// Otherwise each key column adds its key form, or 0x00 when the record has no field for it.
// Example: key columns {2, 0}, with column 2 absent and column 0 a code-2 value stored FF FF, give
// 00 01 7F FF.
Status rowKey(const uint8_t* rec, size_t len, const std::vector<int>& keyColumns, std::string& out) {
    out.clear();
    if (len < kRowFields) return corrupt("short row record");
    if (keyColumns.empty()) {
        out.assign(reinterpret_cast<const char*>(rec + kRowId), 4);
        return Status();
    }
    for (int col : keyColumns) {
        bool found;
        uint8_t type = 0;
        const uint8_t* v = nullptr;
        size_t n = 0;
        Status s = findField(rec, len, col, found, type, v, n);
        if (!s) return s;
        if (!found) {
            out.push_back(char(0x00));
        } else {
            appendKeyField(out, type, v, n);
        }
    }
    return Status();
}

Status recordKey(uint32_t pageType, const uint8_t* rec, size_t len, const std::vector<int>& keyColumns,
                 std::string& out) {
    // An interior key is every byte after the fixed part, as interiorRecord appended it.
    if (pageType == kInterior) {
        out.assign(reinterpret_cast<const char*>(rec + kIntKey), len - kIntKey);
        return Status();
    }
    // Built exactly as catalogKey builds it, so a lookup by name compares equal to the stored
    // record's key.
    if (pageType == kCatalogLeaf) {
        out.assign("\x01\x01", 2);
        appendCollatedText(out, rec + kCatName, len - kCatName);
        return Status();
    }
    return rowKey(rec, len, keyColumns, out);
}

// Each value is written in its stored form into a reused scratch string and then turned into its
// key form, so the result matches what rowKey derives from an encoded row holding the same values.
Status keyFromValues(const std::vector<Value>& values, std::string& out) {
    out.clear();
    std::string stored;
    for (const Value& v : values) {
        if (v.isNull()) {
            out.push_back(char(0x00));
            continue;
        }
        if (!storableType(uint8_t(v.type)))
            return Status(Err::Unsupported, "a value of an unsupported column type was given");
        stored.clear();
        appendStored(stored, v);
        appendKeyField(out, uint8_t(v.type), reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    }
    return Status();
}

std::string rowIdKey(uint32_t rowId) {
    std::string k(4, '\0');
    put32(reinterpret_cast<uint8_t*>(&k[0]), rowId);
    return k;
}

std::string catalogKey(const std::string& name) {
    std::string k("\x01\x01", 2);
    appendCollatedText(k, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    return k;
}

// Lays out the length, status and generation, object id, root page and name length, followed by
// the name. The stored length is therefore kCatName plus the name's size, as parsePage requires.
std::string catalogRecord(uint32_t objectId, uint32_t root, const std::string& name, uint32_t generation) {
    std::string r(kCatName, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(&r[0]);
    put16(p, uint32_t(kCatName + name.size()));
    setRecordStatus(p, kLive, generation);
    put32(p + kCatObject, objectId);
    put32(p + kCatRoot, root);
    put32(p + kCatNameLength, uint32_t(name.size()));
    r += name;
    return r;
}

// The count goes in 16 bits and the child page in 32. The key follows the fixed part and is what
// recordKey returns for an interior page.
std::string interiorRecord(uint32_t count, uint32_t child, const std::string& key, uint32_t generation) {
    std::string r(kIntKey, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(&r[0]);
    put16(p, uint32_t(kIntKey + key.size()));
    setRecordStatus(p, kLive, generation);
    put16(p + kIntCount, count);
    put32(p + kIntChild, child);
    r += key;
    return r;
}

}  // namespace db
}  // namespace vx
