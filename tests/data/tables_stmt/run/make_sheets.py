# Writes the damaged and unusual worksheets (and a delimited text with a long line) of the statement-file tests from
# the record layouts: run with /usr/bin/python3 make_sheets.py in this folder.
import struct


def rec(kind, body):
    return struct.pack('<HH', kind, len(body)) + body


def biff8_book(cells, dims, sheet='Data'):
    """A BIFF8 workbook stream (not in a compound file) of one worksheet."""
    bof_globals = rec(0x0809, struct.pack('<HHHHII', 0x0600, 5, 0, 0, 0, 0))
    name = sheet.encode('latin-1')
    boundsheet_len = 4 + 8 + len(name)
    offset = len(bof_globals) + boundsheet_len + 4  # the sheet follows the globals' EOF
    boundsheet = rec(0x0085, struct.pack('<IBBBB', offset, 0, 0, len(name), 0) + name)
    globals_ = bof_globals + boundsheet + rec(0x000A, b'')
    body = rec(0x0809, struct.pack('<HHHHII', 0x0600, 0x10, 0, 0, 0, 0))
    body += rec(0x0200, dims + b'\0\0')
    body += b''.join(cells) + rec(0x000A, b'')
    return globals_ + body


def dims8(first_row, last_row_plus_one, first_col, last_col_plus_one):
    return struct.pack('<IIHH', first_row, last_row_plus_one, first_col, last_col_plus_one)


def label8(row, col, text):
    data = text.encode('latin-1')
    return rec(0x0204, struct.pack('<HHHHB', row, col, 0, len(data), 0) + data)


def number8(row, col, value):
    return rec(0x0203, struct.pack('<HHHd', row, col, 0, value))


def string_formula8(row, col):
    # The result bytes 0, 0..0, 0xFFFF: a text, held by the next STRING record.
    result = bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF])
    return rec(0x0006, struct.pack('<HHH', row, col, 0) + result + struct.pack('<HI', 8, 0) +
               struct.pack('<H', 0))


def shared_formula8(row0, row1, col0, col1):
    return rec(0x04BC, struct.pack('<HHBBHH', row0, row1, col0, col1, 0, 0))


def string8(text):
    data = text.encode('latin-1')
    return rec(0x0207, struct.pack('<HB', len(data), 0) + data)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


# A used range of 2,147,483,647 rows over two cells.
write('hugerows.xls', biff8_book([label8(0, 0, 'a'), number8(1, 0, 2)], dims8(0, 0x7FFFFFFF, 0, 1)))
# A first row past any sheet's rows, which read as a negative row number.
write('negrows.xls', biff8_book([label8(0, 0, 'a')], dims8(0x80000000, 0x80000002, 0, 1)))
# A formula whose cached text follows its shared-formula record.
write('shared.xls', biff8_book([
    label8(0, 0, 'Town'), number8(0, 1, 1),
    string_formula8(1, 0), shared_formula8(1, 2, 0, 0), string8('Dunbar'), number8(1, 1, 2),
    string_formula8(2, 0), string8('Leith'), number8(2, 1, 3),
], dims8(0, 3, 0, 2)))
# A sheet of one text longer than its definition's Char (10) column.
write('wide.xls', biff8_book([label8(0, 0, 'Twenty-three characters'), number8(0, 1, 1)],
                             dims8(0, 1, 0, 2)))

# Lotus: the newer format's beginning-of-file record holds the sheet's rows;
# first row 0xFFFB and last row 0xFFFE read as -5 and -2.
bof = struct.pack('<HHHBBHBB', 0x1000, 0, 0xFFFB, 0, 0, 0xFFFE, 0, 0) + bytes(14)
write('negrows.wk3', rec(0, bof) + rec(1, b''))


def old_label(col, row, text):
    return rec(15, struct.pack('<BHH', 0x7F, col, row) + b"'" + text.encode('latin-1') + b'\0')


# An older-format sheet of one label longer than its definition's Char (10) column.
write('wide.wk1', rec(0, struct.pack('<H', 0x0406)) + rec(6, struct.pack('<HHHH', 0, 0, 1, 0)) +
      old_label(0, 0, 'Twenty-three characters') + rec(13, struct.pack('<BHHh', 0x7F, 1, 0, 1)) +
      rec(1, b''))

# A delimited text whose second line is longer than 4,095 bytes.
write('long.txt', b'Name,Note,Code\nAshby,' + b'x' * 5000 + b',A1\nCrail,short,C2\n')
