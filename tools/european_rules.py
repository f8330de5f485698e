#!/usr/bin/env python3
"""Writes src/ubl/european_rules_table.cpp from the authority's compiled stylesheet.

The fatal EN 16931 and UBL rules it bundles (its first three patterns), each with its context,
its test in the stylesheet's own XPath, its id and its text; the national pattern has its own
table. Run from the repository root:
    tools/european_rules.py ../shared/validation/cius-ro-1.0.9/EN16931-CIUS_RO-UBL-validation.xslt
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

XSL = "{http://www.w3.org/1999/XSL/Transform}"
SVRL = "{http://purl.oclc.org/dsdl/svrl}"
MODES = ("M12", "M13", "M14")
OUT = "src/ubl/european_rules_table.cpp"

# Tests whose preceding:: axis would make them quadratic, as the equal count they mean.
REWRITES = {
    "count(//cbc:PaymentID[not(preceding::cbc:PaymentID/. = .)]) <= 1":
        "count(distinct-values(//cbc:PaymentID)) <= 1",
    "count(//cbc:PaymentMeansCode[not(preceding::cbc:PaymentMeansCode/. = .)]) <= 1":
        "count(distinct-values(//cbc:PaymentMeansCode)) <= 1",
}


def top_level_split(text, sep="|"):
    parts, depth, quote, start = [], 0, None, 0
    for i, c in enumerate(text):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == sep and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p.strip() for p in parts]


def selection(pattern):
    """A match pattern as the expression that selects what it matches."""
    return " | ".join(p if p.startswith("/") else "//" + p for p in top_level_split(pattern))


def c_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main(xslt):
    root = ET.parse(xslt).getroot()
    contexts, rules = [], []
    for tpl in root.findall(XSL + "template"):
        mode, match = tpl.get("mode"), tpl.get("match")
        if mode not in MODES or float(tpl.get("priority", "0")) < 0:
            continue
        found = []
        for el in tpl.iter():
            if el.tag == XSL + "choose":
                test, node, report = el.find(XSL + "when").get("test"), el.find(".//" + SVRL + "failed-assert"), False
            elif el.tag == XSL + "if":
                test, node, report = el.get("test"), el.find(SVRL + "successful-report"), True
            else:
                continue
            if node is None:
                continue
            attrs = {a.get("name"): (a.text or "") for a in node.findall(XSL + "attribute")}
            if attrs.get("flag") != "fatal":
                continue
            text = "".join(node.find(SVRL + "text").itertext())
            test = " ".join(test.split())
            found.append((report, REWRITES.get(test, test), attrs["id"], " ".join(text.split())))
        # A context without fatal rules still takes its nodes from the rules after it.
        contexts.append((MODES.index(mode), selection(" ".join(match.split()))))
        rules.extend((len(contexts) - 1,) + f for f in found)

    lines = [
        "// Written by tools/european_rules.py from the authority's compiled stylesheet; do not edit.",
        '#include "ubl/european_rules_table.hpp"',
        "",
        "namespace tovanel::ubl {",
        "",
        "const EuropeanContext kEuropeanContexts[] = {",
    ]
    lines += ["    {%d, %s}," % (p, c_string(s)) for p, s in contexts]
    lines += ["};", "", "const AuthorityRule kEuropeanRules[] = {"]
    lines += [
        "    {%d, %s, %s, %s, %s}," % (c, "true" if r else "false", c_string(t), c_string(i), c_string(x))
        for c, r, t, i, x in rules
    ]
    lines += [
        "};",
        "",
        "const std::size_t kEuropeanContextCount = std::size(kEuropeanContexts);",
        "const std::size_t kEuropeanRuleCount = std::size(kEuropeanRules);",
        "",
        "}  // namespace tovanel::ubl",
        "",
    ]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    subprocess.run(["clang-format", "-i", OUT], check=True)
    print(f"{len(contexts)} contexts, {len(rules)} rules")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         "../shared/validation/cius-ro-1.0.9/EN16931-CIUS_RO-UBL-validation.xslt")
