"""Writes the DBF tables of the reader's tests with python3-dbf, and what python3-dbfread
reads from each of them, as value texts, into tables.json.

Usage: /usr/bin/python3 dbf_fixtures.py OUT_DIR
"""
import datetime
import decimal
import json
import os
import shutil
import struct
import sys

import dbf
import dbfread

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def write(name, spec, dbf_type, codepage, rows, deleted=()):
    t = dbf.Table(name, spec, dbf_type=dbf_type, codepage=codepage)
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    for i in deleted:
        dbf.delete(t[i])
    t.close()


# Windows-1250 partners with a .dbt memo, a deleted record and every common type.
write('p1250.dbf', 'COD C(10); DENUMIRE C(40); COD_FISCAL C(14); PRET N(10,2); NOTE M; '
      'DATA D; ACTIV L', 'db3', 'cp1250',
      [('C1', 'Şcoala ţării ăla', ' RO12345674 ', 12.50, 'memo lung ş', datetime.date(2024, 3, 5), True),
       ('C2', 'Şters', '', 19.00, '', None, False),
       ('C3', 'Fără cod', '', None, 'a doua notă', None, None),
       ('C4', 'Ţesătoria', '0012345', 19, '', datetime.date(2023, 12, 31), False)],
      deleted=(1,))
# Visual FoxPro in CP852 with an .fpt memo and the binary types.
write('pvfp.dbf', 'COD C(10); DEN C(20); SUMA Y; D2 B; NR I; T T; NOTE M', 'vfp', 'cp852',
      [('A', 'înaltă ţară', decimal.Decimal('12.3456'), 1.1, -5,
        datetime.datetime(2024, 3, 5, 10, 20, 30), 'memo fpt ă'),
       ('B', 'Bârlad', decimal.Decimal('-0.5'), 19.0, 7, None, '')])
# FoxPro 2 with its own .fpt memo.
write('pfox.dbf', 'COD C(6); NOTE M; VAL N(12,4)', 'fp', 'cp1250',
      [('F1', 'foxpro ţ', 1.125), ('F2', '', -3.5)])
# No code page declared: plain ASCII.
write('pascii.dbf', 'CODARTICOL C(10); DESCRIERE C(30); UM C(5); PRET_VANZ N(10,2); TVA N(5,2)',
      'db3', 'ascii',
      [('A1', 'Hartie A4', 'top', 12.50, 19.00), ('A2', 'Pix', 'buc', 3, 21)])

# A table cut inside its last record, and one whose header counts past its data.
with open('p1250.dbf', 'rb') as f:
    data = f.read()
header_len, record_len = struct.unpack('<HH', data[8:12])
count = struct.unpack('<I', data[4:8])[0]
with open('truncated.dbf', 'wb') as f:
    f.write(data[:header_len + record_len * (count - 1) + record_len // 2])
with open('countpast.dbf', 'wb') as f:
    f.write(data[:4] + struct.pack('<I', count + 50) + data[8:])
for name in ('truncated', 'countpast'):
    shutil.copy('p1250.dbt', name + '.dbt')


def text(v):
    if v is None:
        return ''
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return str(int(v)) if v.is_integer() else repr(v)
    if isinstance(v, decimal.Decimal):
        s = format(v.normalize(), 'f')
        return s
    if isinstance(v, datetime.datetime):
        s = v.strftime('%Y-%m-%dT%H:%M:%S')
        if v.microsecond:
            s += '.%03d' % (v.microsecond // 1000)
        return s
    if isinstance(v, datetime.date):
        return v.strftime('%Y%m%d')
    return str(v).strip()


tables = {}
for name in ('p1250', 'pvfp', 'pfox', 'pascii', 'truncated', 'countpast'):
    records = []
    try:
        for r in dbfread.DBF(name + '.dbf'):
            records.append({k: text(v) for k, v in r.items()})
    except Exception as e:  # a record cut short is no value dbfread can parse
        records.append({'error': str(e)})
    t = dbfread.DBF(name + '.dbf')
    tables[name] = {'fields': t.field_names, 'records': records,
                    'language_driver': t.header.language_driver}
with open('tables.json', 'w') as f:
    json.dump(tables, f, ensure_ascii=False, indent=1)
