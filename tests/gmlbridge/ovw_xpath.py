#!/usr/bin/env python3
"""Checks an XML workspace document against XPath cases.

Usage: ovw_xpath.py DOCUMENT CASES

The document must be well-formed (parsed without recovery). Each line of the
cases file is EXPECTED <- XPATH, an XPath expression over the document with the
prefixes o (the workspace namespace) and gml; blank lines and lines starting
with # are skipped. A number result is compared in its shortest form
(3, not 3.0), a truth as true or false, a node set by its count. Prints "ok"
when every case holds, else one line per case that does not, and exits 1.
"""
import re
import sys

from lxml import etree

CASE = re.compile(r"^(.*?)\s*<- (.*)$")
NAMESPACES = {"o": "http://www.orvane.org/ovx", "gml": "http://www.opengis.net/gml"}


def shown(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    if isinstance(value, list):
        return str(len(value))
    return str(value)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        tree = etree.parse(sys.argv[1], etree.XMLParser(recover=False, resolve_entities=False))
    except (OSError, etree.XMLSyntaxError) as e:
        print("not well-formed: %s" % e)
        return 1
    faults = []
    with open(sys.argv[2], encoding="utf-8") as cases:
        for number, line in enumerate(cases, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            case = CASE.match(line)
            if not case:
                faults.append("line %d: no case: %s" % (number, line))
                continue
            expected, xpath = case.group(1), case.group(2)
            try:
                got = shown(tree.xpath(xpath, namespaces=NAMESPACES))
            except etree.XPathError as e:
                faults.append("line %d: %s: %s" % (number, xpath, e))
                continue
            if got != expected:
                faults.append("line %d: %s gave %r, not %r" % (number, xpath, got, expected))
    print("\n".join(faults) if faults else "ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
