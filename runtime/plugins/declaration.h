// Method and event declarations of plug-ins, written in the language's own
// syntax and read when the member is registered:
//   Name [ ( [ Parameter { , Parameter } ] ) ] [ As Type ]
//   Parameter: [ ByVal | ByRef ] Name [ ( ) ] As Type
//   Type: Integer, Single, Double, Boolean, String, Color, or a class the
//         lookup knows at the time of registration.
// Keywords are matched without regard to case; at most 32 parameters. A
// failure gives one of three diagnostics: "Invalid plugin method format: "
// (syntax, unknown parameter type, too many parameters), Unknown type "T" in
// plugin method (a return type naming no class) and "Invalid return type: "
// (after As comes no word, or a word of the grammar: As, ByVal, ByRef), each followed by the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/objects/objects.h"

namespace vx::plugins {

constexpr int kMaxDeclaredParameters = 32;

struct DeclaredType {
    PropertyType type = kPropertyInteger;
    std::string className;  // kPropertyObject
};

struct DeclaredParameter {
    std::string name;
    DeclaredType type;
    bool byRef = false;
    bool array = false;
};

struct MethodDeclaration {
    std::string name;
    std::vector<DeclaredParameter> parameters;
    bool hasResult = false;
    DeclaredType result;
    std::string parameterText;  // the text between the parentheses
};

// True when a class of that name is known (folded comparison).
using ClassKnown = std::function<bool(const std::string& name)>;

// True when `types` names the declared parameters' types in order (folded
// comparison; the keyword or the class name as declared, "()" after an
// array's type). Compiled code names one form of an overloaded method so.
bool ParametersMatch(const std::vector<DeclaredParameter>& parameters, const std::vector<std::string>& types);

// Reads `text`; false with `diagnostic` set when it is not a declaration.
bool ParseDeclaration(const char* text, const ClassKnown& classKnown, MethodDeclaration* out, std::string* diagnostic);

}  // namespace vx::plugins
