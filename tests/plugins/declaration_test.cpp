/*
 * Tests ParseDeclaration, which reads a plug-in method declaration into a MethodDeclaration or, on
 * failure, writes a diagnostic. Each call takes a predicate that decides which class names count
 * as object types. The cases check the parsed name, parameter count, result type and the verbatim
 * text between the parentheses, then each parameter's ByRef, array and type. They also cover the
 * three diagnostic forms (format, unknown type, invalid return type) and both sides of
 * kMaxDeclaredParameters.
 */
#include "runtime/plugins/declaration.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::plugins;

// Only these two spellings count as a known class, so "Widget" gets the unknown-type diagnostic
// while both FolderItem spellings in the cases parse as objects.
bool KnowsFolderItem(const std::string& name) { return name == "FolderItem" || name == "folderitem"; }

// One declaration that must parse, with its expected parts; result is compared only when hasResult
// is true, so kPropertyInteger merely fills the field for declarations without a result.
struct Good {
    const char* text;
    const char* name;
    size_t parameters;
    bool hasResult;
    PropertyType result;
    // The text between the parentheses exactly as written, leading and trailing spaces included,
    // as the Mix case shows.
    const char* parameterText;
};

TEST(DeclarationTest, ReadsTheGrammar) {
    const Good cases[] = {
        {"Log(msg as String)", "Log", 1, false, kPropertyInteger, "msg as String"},
        {"AvailableMemory() as Integer", "AvailableMemory", 0, true, kPropertyInteger, ""},
        {"SelectFolder as FolderItem", "SelectFolder", 0, true, kPropertyObject, ""},
        {"Beep", "Beep", 0, false, kPropertyInteger, ""},
        {"  Mix ( BYVAL a AS double , byref b() as Single, c as Boolean, d as color ) As STRING ", "Mix", 4, true,
         kPropertyString, " BYVAL a AS double , byref b() as Single, c as Boolean, d as color "},
        {"Pick(f as folderitem) as Boolean", "Pick", 1, true, kPropertyBoolean, "f as folderitem"},
    };
    for (const Good& c : cases) {
        MethodDeclaration d;
        std::string diagnostic;
        ASSERT_TRUE(ParseDeclaration(c.text, KnowsFolderItem, &d, &diagnostic)) << c.text << ": " << diagnostic;
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.parameters.size(), c.parameters) << c.text;
        EXPECT_EQ(d.hasResult, c.hasResult) << c.text;
        if (c.hasResult) {
            EXPECT_EQ(d.result.type, c.result) << c.text;
        }
        EXPECT_EQ(d.parameterText, c.parameterText) << c.text;
    }
}

TEST(DeclarationTest, KeepsParameterModesAndTypes) {
    MethodDeclaration d;
    std::string diagnostic;
    ASSERT_TRUE(ParseDeclaration("Mix(ByVal a as Double, ByRef b() as Single, f as FolderItem)", KnowsFolderItem, &d,
                                 &diagnostic));
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_FALSE(d.parameters[0].byRef);
    EXPECT_EQ(d.parameters[0].type.type, kPropertyDouble);
    EXPECT_TRUE(d.parameters[1].byRef);
    EXPECT_TRUE(d.parameters[1].array);
    EXPECT_EQ(d.parameters[1].type.type, kPropertySingle);
    EXPECT_EQ(d.parameters[2].type.type, kPropertyObject);
    // An object parameter keeps the class name as the declaration spells it.
    EXPECT_EQ(d.parameters[2].type.className, "FolderItem");
}

// Builds a declaration with n Integer parameters; Parameters(2) gives "Many(p0 as Integer, p1 as
// Integer)".
std::string Parameters(int n) {
    std::string text = "Many(";
    for (int i = 0; i < n; ++i) text += (i ? ", p" : "p") + std::to_string(i) + " as Integer";
    return text + ")";
}

TEST(DeclarationTest, GivesTheThreeDiagnostics) {
    // One parameter over the limit is reported as a plain format error, not a diagnostic of its
    // own.
    const std::string many = Parameters(kMaxDeclaredParameters + 1);
    const struct {
        std::string text;
        std::string diagnostic;
    } cases[] = {
        {"Log(msg String)", "Invalid plugin method format: Log(msg String)"},
        {"Log(msg as Text)", "Invalid plugin method format: Log(msg as Text)"},
        {"Log(msg as String", "Invalid plugin method format: Log(msg as String"},
        {"Log(msg as String,)", "Invalid plugin method format: Log(msg as String,)"},
        {"(x as Integer)", "Invalid plugin method format: (x as Integer)"},
        {"", "Invalid plugin method format: "},
        {"Log(msg as String) extra", "Invalid plugin method format: Log(msg as String) extra"},
        {"Log(a( as Integer)", "Invalid plugin method format: Log(a( as Integer)"},
        {many, "Invalid plugin method format: " + many},
        {"Get() as Widget", "Unknown type \"Widget\" in plugin method Get() as Widget"},
        {"Get() as 12", "Invalid return type: Get() as 12"},
        {"Get() as", "Invalid return type: Get() as"},
        {"Get() as ByRef", "Invalid return type: Get() as ByRef"},
    };
    for (const auto& c : cases) {
        MethodDeclaration d;
        std::string diagnostic;
        EXPECT_FALSE(ParseDeclaration(c.text.c_str(), KnowsFolderItem, &d, &diagnostic)) << c.text;
        // Each diagnostic ends with the whole declaration text, so the empty text leaves nothing
        // after the colon.
        EXPECT_EQ(diagnostic, c.diagnostic);
    }
}

TEST(DeclarationTest, AcceptsExactlyTheParameterLimit) {
    MethodDeclaration d;
    std::string diagnostic;
    // No class is needed here, so a null predicate is enough for the Integer parameters.
    EXPECT_TRUE(ParseDeclaration(Parameters(kMaxDeclaredParameters).c_str(), nullptr, &d, &diagnostic)) << diagnostic;
    EXPECT_EQ(d.parameters.size(), size_t(kMaxDeclaredParameters));
}

TEST(DeclarationTest, ANullTextIsAFormatError) {
    MethodDeclaration d;
    std::string diagnostic;
    // A null text gives the same diagnostic as the empty one.
    EXPECT_FALSE(ParseDeclaration(nullptr, nullptr, &d, &diagnostic));
    EXPECT_EQ(diagnostic, "Invalid plugin method format: ");
}

}  // namespace
