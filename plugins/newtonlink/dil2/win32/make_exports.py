#!/usr/bin/env python3
"""Writes exports.inc (the traced exports) and dil2.def (their export names)
from the declarations of dil2.h. Run it after changing dil2.h:
    python3 plugins/newtonlink/dil2/win32/make_exports.py
"""
import os
import re

here = os.path.dirname(os.path.abspath(__file__))
header = open(os.path.join(here, "..", "dil2.h")).read()
HANDLES = ("FD_Handle", "CD_Handle", "PD_Handle", "PD_Cursor")
RESULTS = {"DIL_Error": "Code", "int32_t": "Code", "uint8_t": "Code", "FD_Handle": "Handle", "double": "Real",
           "const char*": "Text", "const void*": "Pointer", "void*": "Pointer"}

lines, names = [], []
for result, name, params in re.findall(r"^([A-Za-z_][\w ]*?[\w*])\s*\b((?:FD|PD|CD)_\w+)\(([^)]*)\);", header, re.M):
    params = [] if params.strip() in ("void", "") else [p.strip() for p in params.split(",")]
    declared, passed, formats, values = [], [], [], []
    for p in params:
        kind, arg = re.match(r"(.*?)(\w+)$", p).groups()
        kind = kind.strip()
        declared.append(kind + " " + arg)
        passed.append(arg)
        if kind == "const char*":
            formats.append("%s"), values.append("Str(%s)" % arg)
        elif kind.endswith("*") and kind.rstrip("*").strip() in HANDLES + ("int32_t",):
            formats.append("%s"), values.append("Out(%s)" % arg)
        elif kind.endswith("*") or kind.endswith("Proc"):
            formats.append("%s"), values.append("Ptr(%s)" % arg)
        elif kind == "double":
            formats.append("%g"), values.append(arg)
        elif kind in HANDLES:
            formats.append("0x%X"), values.append("unsigned(%s)" % arg)
        else:
            formats.append("%d"), values.append("int(%s)" % arg)
    lines.append('TRACED(%s, %s, %s, (%s), (%s), "%s"%s)' % (
        RESULTS[result.strip()], result.strip(), name, ", ".join(declared) or "void", ", ".join(passed),
        ", ".join(formats), "".join(", " + v for v in values)))
    names.append(name)

with open(os.path.join(here, "exports.inc"), "w") as f:
    f.write("// Every routine of dil2.h, traced (win32/trace.cpp); written by make_exports.py.\n")
    f.write("\n".join(lines) + "\n")
with open(os.path.join(here, "dil2.def"), "w") as f:
    f.write("LIBRARY DIL2.dll\nEXPORTS\n" + "".join("    %s=Traced_%s\n" % (n, n) for n in names))
