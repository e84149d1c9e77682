#!/usr/bin/env python3
"""What lxml answers to XPath expressions over a document, for the GML
library's tests to compare with its own answers: one line per expression, its
number, the number of nodes and the nodes joined by " | " (an element as its
qualified name and its text with all white space taken out, an attribute as
"@" and its qualified name and value).

Usage: xpath_lxml.py DOCUMENT DECLARATIONS-FILE EXPRESSIONS-FILE
(the declarations as the selection property has them: xmlns:p='uri' ...)
"""
import re
import sys

from lxml import etree


def main():
    document, declarationsFile, expressions = sys.argv[1:4]
    with open(declarationsFile, encoding="utf-8") as f:
        declarations = f.read()
    namespaces = dict(re.findall(r"xmlns:(\w+)=['\"]([^'\"]*)['\"]", declarations))
    parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False)
    root = etree.parse(document, parser).getroot()

    def squeeze(text):
        return "".join((text or "").split())

    def qualified(prefix, local):
        return prefix + ":" + local if prefix else local

    def item(node):
        if isinstance(node, etree._Element):
            return qualified(node.prefix, etree.QName(node).localname) + "=" + squeeze("".join(node.itertext()))
        if getattr(node, "is_attribute", False):
            name = etree.QName(node.attrname)
            prefix = None
            if name.namespace:
                prefix = next(p for p, u in node.getparent().nsmap.items() if u == name.namespace)
            return "@" + qualified(prefix, name.localname) + "=" + str(node)
        return "#text=" + squeeze(str(node))

    out = []
    with open(expressions, encoding="utf-8") as f:
        for number, line in enumerate(f):
            expression = line.rstrip("\n")
            nodes = root.xpath(expression, namespaces=namespaces)
            items = [item(n) for n in nodes]
            out.append(f"{number}\t{len(items)}\t{' | '.join(items)}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
