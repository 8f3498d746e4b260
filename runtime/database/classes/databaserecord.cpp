// The DatabaseRecord class: column values for InsertRecord, each column
// read by calling it and set by assigning to the call.
#include "runtime/database/classes/classstate.h"

#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/database/classes/picturecodec.h"
#include "runtime/database/sql/valuetext.h"

#include <cmath>

namespace vx {
namespace db {
namespace {

// Every record gets its own RecordState of entries, freed in DestroyRecord.
void ConstructRecord(ObjectHandle o, ClassObject*) {
    reinterpret_cast<DatabaseRecordObject*>(o)->state = new RecordState;
}
// Clearing the pointer makes later calls find no state and do nothing.
void DestroyRecord(ObjectHandle o, ClassObject*) {
    delete RecordOf(o);
    reinterpret_cast<DatabaseRecordObject*>(o)->state = nullptr;
}

// Stores or replaces the entry under name with a column type code. This file uses 5 for Column, 14
// for BlobColumn and pictures, 12 for booleans, 7 for doubles, 3 for integers and 8 for dates. A
// refused entry carries its optional reason so InsertRecord can report it. With no state, nothing
// is stored.
void SetEntry(ObjectHandle record, StringHandle name, const std::string& value, uint8_t type, bool refused = false,
              const char* reason = nullptr) {
    RecordState* r = RecordOf(record);
    if (r) r->entries.set(TextOf(name), value, type, refused, reason);
}
// Null when the record has no state or no entry of that name.
const sql::RecordEntry* Entry(ObjectHandle record, StringHandle name) {
    RecordState* r = RecordOf(record);
    return r ? r->entries.find(TextOf(name)) : nullptr;
}


// A refused picture entry holds empty bytes, which DecodePicture reads as nil.
ObjectHandle EntryPicture(ObjectHandle record, StringHandle name, PictureForm form) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? DecodePicture(form, e->value) : nullptr;
}

// Stored as binary (type 14). A nil picture sets nothing, as a nil date
// does; one that cannot be encoded is kept as a refused value, so
// InsertRecord reports it instead of storing a row without it.
void SetEntryPicture(ObjectHandle record, StringHandle name, PictureForm form, ObjectHandle picture) {
    if (!picture) return;
    std::string bytes;
    if (EncodePicture(form, picture, &bytes))
        SetEntry(record, name, bytes, 14);
    else
        SetEntry(record, name, std::string(), 14, true, "is not a picture that can be stored");
}


}  // namespace

// One property and eight methods, each method a getter paired with a setter for assignment.
ClassObject* DefineDatabaseRecordClass() {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("FieldCount", databaseRecordFieldCountGetter),
        };
        // Each column is read by calling it and set by assigning to the call.
        const BuiltinMethodDefinition methods[] = {
            AssignableMethod("Column", databaseRecordColumnGetter, databaseRecordColumnSetter),
            AssignableMethod("DoubleColumn", databaseRecordDoubleColumnGetter, databaseRecordDoubleColumnSetter),
            AssignableMethod("IntegerColumn", databaseRecordIntegerColumnGetter, databaseRecordIntegerColumnSetter),
            AssignableMethod("DateColumn", databaseRecordDateColumnGetter, databaseRecordDateColumnSetter),
            AssignableMethod("MacPictColumn", databaseRecordMacPictColumnGetter, databaseRecordMacPictColumnSetter),
            AssignableMethod("JPEGColumn", databaseRecordJPEGColumnGetter, databaseRecordJPEGColumnSetter),
            AssignableMethod("BlobColumn", databaseRecordBlobColumnGetter, databaseRecordBlobColumnSetter),
            AssignableMethod("BooleanColumn", databaseRecordBooleanColumnGetter, databaseRecordBooleanColumnSetter),
        };
        return DefineClassWith("DatabaseRecord", sizeof(DatabaseRecordObject), ConstructRecord, DestroyRecord, properties, methods);
}

}  // namespace db
}  // namespace vx

using namespace vx;
using namespace vx::db;

extern "C" {

// Returns the stored text whatever type code it was set with; a missing column gives nil.
StringHandle databaseRecordColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? Make(e->value) : nullptr;
}
void databaseRecordColumnSetter(ObjectHandle record, StringHandle name, StringHandle value) {
    SetEntry(record, name, TextOf(value), 5);
}

// Reads exactly as Column; only the setter differs, by storing type code 14.
StringHandle databaseRecordBlobColumnGetter(ObjectHandle record, StringHandle name) {
    return databaseRecordColumnGetter(record, name);
}
void databaseRecordBlobColumnSetter(ObjectHandle record, StringHandle name, StringHandle value) {
    SetEntry(record, name, TextOf(value), 14);
}

// A missing column, or any stored value that NamesEqual does not match to "true", reads as false.
uint8_t databaseRecordBooleanColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e && NamesEqual(e->value, "true") ? 1 : 0;
}
void databaseRecordBooleanColumnSetter(ObjectHandle record, StringHandle name, uint8_t value) {
    SetEntry(record, name, value ? "true" : "false", 12);
}

// Parses the stored text with ValText; a missing column gives 0.
double databaseRecordDoubleColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? ValText(e->value.data(), int32_t(e->value.size())) : 0;
}
void databaseRecordDoubleColumnSetter(ObjectHandle record, StringHandle name, double value) {
    // A non-finite value is kept as a refused entry holding its shortestDouble text, so
    // InsertRecord reports it instead of writing it.
    if (!std::isfinite(value)) {
        SetEntry(record, name, shortestDouble(value), 7, true);
        return;
    }
    SetEntry(record, name, DoubleText(value), 7);
}

// Goes through the double getter, so "2.7" gives 2, and anything outside 32 bits, such as
// "3000000000", gives 0.
int32_t databaseRecordIntegerColumnGetter(ObjectHandle record, StringHandle name) {
    double d = databaseRecordDoubleColumnGetter(record, name);
    return d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
}
void databaseRecordIntegerColumnSetter(ObjectHandle record, StringHandle name, int32_t value) {
    SetEntry(record, name, std::to_string(value), 3);
}

// Parses the stored text with DateFromText; a missing column gives nil.
ObjectHandle databaseRecordDateColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? DateFromText(e->value) : nullptr;
}
// A nil date, or one DateText cannot convert, sets nothing and keeps any earlier entry.
void databaseRecordDateColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle date) {
    std::string text;
    if (date && DateText(date, text)) SetEntry(record, name, text, 8);
}

ObjectHandle databaseRecordMacPictColumnGetter(ObjectHandle record, StringHandle name) {
    return EntryPicture(record, name, PictureForm::Bitmap);
}
void databaseRecordMacPictColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture) {
    SetEntryPicture(record, name, PictureForm::Bitmap, picture);
}
ObjectHandle databaseRecordJPEGColumnGetter(ObjectHandle record, StringHandle name) {
    return EntryPicture(record, name, PictureForm::Jpeg);
}
void databaseRecordJPEGColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture) {
    SetEntryPicture(record, name, PictureForm::Jpeg, picture);
}

// Counts every entry, refused ones included.
int32_t databaseRecordFieldCountGetter(ObjectHandle record, int32_t) {
    RecordState* r = RecordOf(record);
    return r ? int32_t(r->entries.entries().size()) : 0;
}


}  // extern "C"
