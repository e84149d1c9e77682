# Writes the Excel fixtures of the worksheet tests with python3-xlwt
# (Debian's package): run with /usr/bin/python3 make_xls.py in this folder.
import datetime
import xlwt

date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
code = xlwt.easyxf(num_format_str='00000')

book = xlwt.Workbook()
book.add_sheet('Notes')  # an empty worksheet before the data
towns = book.add_sheet('Towns')
rows = [
    ('Name', 'People', 'Founded', 'Coastal', 'Code', 'Area'),
    ('Ashby', 12000, datetime.date(1900, 3, 1), True, 501, 12.5),
    ('Bexley Heath', 61000, datetime.date(1999, 12, 31), False, 123456, 3.25),
    ('Crail', 1700, datetime.date(2004, 2, 29), True, 9, -7),
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if r > 0 and c == 2:
            towns.write(r, c, value, date)
        elif r > 0 and c == 4:
            towns.write(r, c, value, code)
        else:
            towns.write(r, c, value)
towns.write(5, 0, xlwt.Formula('"Du"&"nbar"'))
book.save('towns.xls')

book = xlwt.Workbook()
book.dates_1904 = True
s = book.add_sheet('Days')
s.write(0, 0, 0, date)
s.write(1, 0, 366, date)
book.save('days1904.xls')
