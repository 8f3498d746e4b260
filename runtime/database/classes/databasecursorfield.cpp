// The DatabaseCursorField class: one field of a cursor's current row, read
// and set as text, numbers, dates and pictures.
#include "runtime/database/classes/classstate.h"

#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/database/sql/nativevalue.h"
#include "runtime/database/classes/picturecodec.h"
#include "runtime/database/sql/valuetext.h"

#include <cmath>

namespace vx {
namespace db {
namespace {

// Releases the lock on the cursor object taken in cursorGetFieldByIndex, so the cursor can be
// destroyed once no fields refer to it.
void DestroyField(ObjectHandle o, ClassObject*) {
    auto* f = reinterpret_cast<DatabaseCursorFieldObject*>(o);
    if (f->cursor) RuntimeUnlockObject(f->cursor);
    f->cursor = nullptr;
}

// A snapshot of what a field refers to: the cursor's state, its record cursor and the 0-based
// column index. The record cursor is null when the field has no cursor or the cursor has been
// closed.
struct FieldRef {
    CursorState* state = nullptr;
    sql::RecordCursor* cursor = nullptr;
    int index = -1;
};
// A null field gives an empty ref with index -1; every caller checks cursor before using index.
FieldRef FieldOf(ObjectHandle field) {
    FieldRef r;
    if (!field) return r;
    auto* f = reinterpret_cast<DatabaseCursorFieldObject*>(field);
    r.state = CursorOf(f->cursor);
    r.cursor = r.state ? r.state->cursor.get() : nullptr;
    r.index = f->index;
    return r;
}

// The database passed to Guarded; null when the field's cursor has no state.
ObjectHandle DatabaseOfField(ObjectHandle field) {
    CursorState* s = FieldOf(field).state;
    return s ? s->database : nullptr;
}

// Sets a field's text; the cursor's row changes at Update.
void SetFieldText(ObjectHandle field, const std::string& text) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return;
    // A rejected value leaves the field as it was and reports through the cursor's state.
    if (!f.cursor->setField(f.index, text)) CursorFailed(f.state, "The field can't be set");
}

// A picture field: the bytes of a text or binary value decoded, else nil.
ObjectHandle FieldPicture(ObjectHandle field, PictureForm form) {
    // A closed cursor also gives nil. A value whose type isText rejects gives nil without calling
    // the codec.
    FieldRef f = FieldOf(field);
    if (!f.cursor) return nullptr;
    Value v = f.cursor->value(f.index);
    return isText(v.type) ? DecodePicture(form, v.s) : nullptr;
}

// A nil picture makes the field null; a picture that cannot be encoded
// leaves the field and reports an error.
void SetFieldPicture(ObjectHandle field, PictureForm form, ObjectHandle picture) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return;
    // The third argument to setField marks the empty text as a null value rather than an empty
    // string.
    if (!picture) {
        if (!f.cursor->setField(f.index, std::string(), true)) CursorFailed(f.state, "The field can't be set");
        return;
    }
    // Encoded bytes go through SetFieldText, so a setField refusal reports "The field can't be
    // set" rather than the encoding message.
    std::string bytes;
    if (!EncodePicture(form, picture, &bytes)) {
        CursorFailed(f.state, "The picture can't be stored");
        return;
    }
    SetFieldText(field, bytes);
}

}  // namespace

// Binds eight properties and two methods. DateValue and the two picture properties carry the class
// name of the object they take and return. getString and setString reuse the StringValue
// accessors.
ClassObject* DefineDatabaseCursorFieldClass() {
    const BuiltinPropertyDefinition properties[] = {
        ReadOnlyProperty("Name", cursorFieldNameGetter),
        Property("StringValue", cursorFieldStringGetter, cursorFieldStringSetter),
        Property("DoubleValue", cursorFieldDoubleGetter, cursorFieldDoubleSetter),
        Property("IntegerValue", cursorFieldIntegerGetter, cursorFieldIntegerSetter),
        ReadOnlyProperty("NativeValue", cursorFieldNativeGetter),
        Property("DateValue", cursorFieldDateGetter, cursorFieldDateSetter, 0, "Date"),
        Property("MacPictValue", cursorFieldMacPictGetter, cursorFieldMacPictSetter, 0, "Picture"),
        Property("JPEGValue", cursorFieldJPEGGetter, cursorFieldJPEGSetter, 0, "Picture"),
    };
    const BuiltinMethodDefinition methods[] = {
        Method("getString", databaseCursorFieldGetString),
        Method("setString", databaseCursorFieldSetString),
    };
    return ClassKit("DatabaseCursorField")
        .InstanceSize(sizeof(DatabaseCursorFieldObject))
        .Destructor(DestroyField)
        .Properties(properties)
        .Methods(methods)
        .Define();
}

}  // namespace db
}  // namespace vx

using namespace vx;
using namespace vx::db;

extern "C" {

// Nil when the cursor is closed.
StringHandle cursorFieldNameGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> StringHandle {
        FieldRef f = FieldOf(field);
        return f.cursor ? Make(f.cursor->fieldName(f.index)) : nullptr;
    });
}

// The column's text form, or nil on a closed cursor.
StringHandle cursorFieldStringGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> StringHandle {
        FieldRef f = FieldOf(field);
        return f.cursor ? Make(f.cursor->text(f.index)) : nullptr;
    });
}

void cursorFieldStringSetter(ObjectHandle field, int32_t, StringHandle value) {
    return Guarded(DatabaseOfField(field), [&]() -> void { SetFieldText(field, TextOf(value)); });
}

// Reads the text form and parses it with ValText, so every column type goes through the same
// parse; a closed cursor gives 0.
double cursorFieldDoubleGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> double {
        FieldRef f = FieldOf(field);
        if (!f.cursor) return 0;
        std::string t = f.cursor->text(f.index);
        return ValText(t.data(), int32_t(t.size()));
    });
}

void cursorFieldDoubleSetter(ObjectHandle field, int32_t, double value) {
    return Guarded(DatabaseOfField(field), [&]() -> void {
        FieldRef f = FieldOf(field);
        // Infinities and NaN are rejected before any text is made, and the field keeps its value.
        // The error is reported only when the field still has cursor state.
        if (!std::isfinite(value)) {
            if (f.state) CursorFailed(f.state, "Not a finite number");
            return;
        }
        SetFieldText(field, DoubleText(value));
    });
}

// Integer, Smallint and Boolean columns return the stored integer directly. Other types parse the
// text, and a result outside 32 bits reads as 0: "3000000000" gives 0, and "2.9" truncates to 2.
// NaN fails both comparisons and gives 0.
int32_t cursorFieldIntegerGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> int32_t {
        FieldRef f = FieldOf(field);
        if (!f.cursor) return 0;
        Value v = f.cursor->value(f.index);
        if (v.type == ColType::Integer || v.type == ColType::Smallint || v.type == ColType::Boolean) return int32_t(v.i);
        std::string t = f.cursor->text(f.index);
        double d = ValText(t.data(), int32_t(t.size()));
        return d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
    });
}

// Stored as decimal text, so -5 becomes "-5"; the column conversion happens in setField.
void cursorFieldIntegerSetter(ObjectHandle field, int32_t, int32_t value) {
    return Guarded(DatabaseOfField(field), [&]() -> void {
        SetFieldText(field, std::to_string(value));
    });
}

// The raw bytes of the native value, returned as a string; nil on a closed cursor.
StringHandle cursorFieldNativeGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> StringHandle {
        FieldRef f = FieldOf(field);
        return f.cursor ? Make(sql::NativeBytes(f.cursor->value(f.index))) : nullptr;
    });
}

// A null value reads as nil without parsing; otherwise the text form is parsed by DateFromText.
ObjectHandle cursorFieldDateGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> ObjectHandle {
        FieldRef f = FieldOf(field);
        if (!f.cursor) return nullptr;
        Value v = f.cursor->value(f.index);
        if (v.isNull()) return nullptr;
        return DateFromText(f.cursor->text(f.index));
    });
}

// A nil date, or one DateText cannot turn into text, leaves the field unchanged and reports
// nothing.
void cursorFieldDateSetter(ObjectHandle field, int32_t, ObjectHandle date) {
    return Guarded(DatabaseOfField(field), [&]() -> void {
        FieldRef f = FieldOf(field);
        if (!f.cursor || !date) return;
        std::string text;
        if (!DateText(date, text)) return;
        // A date column takes the date part; a time column the time of day.
        if (f.cursor->fieldType(f.index) == ColType::Time) text = text.substr(text.find(' ') + 1);
        SetFieldText(field, text);
    });
}

// MacPictValue uses the bitmap form.
ObjectHandle cursorFieldMacPictGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> ObjectHandle { return FieldPicture(field, PictureForm::Bitmap); });
}
void cursorFieldMacPictSetter(ObjectHandle field, int32_t, ObjectHandle picture) {
    return Guarded(DatabaseOfField(field), [&]() -> void {
        SetFieldPicture(field, PictureForm::Bitmap, picture);
    });
}
// JPEGValue uses the JPEG form.
ObjectHandle cursorFieldJPEGGetter(ObjectHandle field, int32_t) {
    return Guarded(DatabaseOfField(field), [&]() -> ObjectHandle { return FieldPicture(field, PictureForm::Jpeg); });
}
void cursorFieldJPEGSetter(ObjectHandle field, int32_t, ObjectHandle picture) {
    return Guarded(DatabaseOfField(field), [&]() -> void {
        SetFieldPicture(field, PictureForm::Jpeg, picture);
    });
}

// Both methods call the property accessors, which run a second Guarded inside this one.
StringHandle databaseCursorFieldGetString(ObjectHandle field) {
    return Guarded(DatabaseOfField(field), [&]() -> StringHandle { return cursorFieldStringGetter(field, 0); });
}
void databaseCursorFieldSetString(ObjectHandle field, StringHandle value) {
    return Guarded(DatabaseOfField(field), [&]() -> void { cursorFieldStringSetter(field, 0, value); });
}

}  // extern "C"
