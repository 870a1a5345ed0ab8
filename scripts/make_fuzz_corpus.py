#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpus into fuzz/corpus/<target>/ (the output is
committed; rerun after an edit). Hand-made seeds live beside them and are left alone.

Each reader gets the shapes that reach its rare paths: lists of more than 1,024 entries (a
reader that works in pieces crosses a piece boundary), deep nesting, byte-order marks and every
encoding mark, and, for the settings store, many sections and entries with names that differ
only in letter case, blanks or bytes that are no text.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fuzz', 'corpus')

# Every byte-order or encoding signature in use: UTF-8, UTF-16 LE/BE, UTF-32 LE/BE (whose LE
# form begins like UTF-16 LE), UTF-7, UTF-1, UTF-EBCDIC, SCSU, BOCU-1, GB 18030.
MARKS = {
    'utf8': b'\xEF\xBB\xBF', 'utf16le': b'\xFF\xFE', 'utf16be': b'\xFE\xFF',
    'utf32le': b'\xFF\xFE\x00\x00', 'utf32be': b'\x00\x00\xFE\xFF', 'utf7': b'\x2B\x2F\x76\x38',
    'utf1': b'\xF7\x64\x4C', 'utfebcdic': b'\xDD\x73\x66\x73', 'scsu': b'\x0E\xFE\xFF',
    'bocu1': b'\xFB\xEE\x28', 'gb18030': b'\x84\x31\x95\x33',
}


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def entry(i):
    return ('{"HybridID":%d,"CY":%d,"Quantity":%d,"Status":%d,"Aspects":{"Con":%d,"Den":%d,'
            '"Mal":%d,"Rea":%d,"Res":%d}}' % (i % 9, i % 1001, i * 7, i % 4, i % 1000, (i * 3) % 1000,
                                                (i * 5) % 1000, (i * 11) % 1000, (i * 13) % 1000))


def hybrids():
    # Small entries keep the seed, and so every mutant of it, short enough for a fast pass.
    many = '{"Hybrids":[' + ','.join('{"HybridID":%d,"Aspects":{}}' % (i % 9) for i in range(1100)) + ']}'
    write('hybrids_file', 'gen-1100-entries.hybrids', many.encode())
    spaced = '{"Hybrids":[' + ',\r\n\t'.join('{"Aspects":{}}' for i in range(1030)) + ']}'
    write('hybrids_file', 'gen-1030-entries-spaced.hybrids', spaced.encode())
    write('hybrids_file', 'gen-40-entries.hybrids', ('{"Hybrids":[' + ','.join(entry(i) for i in range(40)) + ']}').encode())
    write('hybrids_file', 'gen-deep-list.hybrids', b'{"Hybrids":' + b'[' * 1100 + b']' * 1100 + b'}')
    write('hybrids_file', 'gen-deep-aspects.hybrids',
          b'{"Hybrids":[{"HybridID":1,"Aspects":' + b'{"Con":' * 1100 + b'1' + b'}' * 1100 + b'}]}')
    write('hybrids_file', 'gen-deep-root.hybrids', b'{"x":' * 1100 + b'{"Hybrids":[]}' + b'}' * 1100)
    for mark, prefix in MARKS.items():
        write('hybrids_file', 'gen-mark-%s.hybrids' % mark, prefix + ('{"Hybrids":[%s]}' % entry(5)).encode())
    # Numbers of every length and sign in every field, as the program writes them.
    values = [0, -1, 7, -42, 999, -1000, 9999, 10000, -65536, 123456, -9999999, 2147483647, -2147483648, 1000000000]
    signed = ['{"HybridID":%d,"CY":%d,"Quantity":%d,"Status":%d,"Aspects":{"Con":%d,"Den":%d,"Mal":%d,"Rea":%d,'
              '"Res":%d}}' % ((i % 9, values[i % 14], values[(i + 6) % 14], i % 4) +
                              tuple(values[(i + k) % 14] for k in range(1, 6))) for i in range(14)]
    write('hybrids_file', 'gen-signed-numbers.hybrids', ('{"Hybrids":[' + ','.join(signed) + ']}').encode())


def csv_lines(n):
    names = ['Azurite', 'Basalt', 'Bismuth', 'Brimstone', 'Coralite', 'Ferrite', 'Quartzite', 'Regolith',
             'Silicate']
    lines = ['Hybrid,CY,Con,Den,Mal,Rea,Res']
    for i in range(n):
        lines.append('%s,0,%d,%d,%d,%d,%d' % (names[i % 9], i % 10, i % 7, i % 5, i % 3, i % 2))
    return lines


def csv():
    text = '\r\n'.join(csv_lines(1100)) + '\r\n'
    write('csv_file', 'gen-1100-lines.csv', text.encode())
    write('csv_file', 'gen-mixed-breaks.csv', '\n'.join(csv_lines(50)).replace('Basalt', 'Basalt\r').encode())
    write('csv_file', 'gen-quoted.csv',
          b'"Ferrite","1","2",,"""4""", 5 ,\t6\r\n"unclosed,1,2,3,4,5,6\r\nferrite,0,$FF,x10,-0,+7,\r\n')
    short = '\r\n'.join(csv_lines(3)) + '\r\n'
    for mark, prefix in MARKS.items():
        body = short.encode('utf-16-le' if mark in ('utf16le', 'utf32le') else
                            'utf-16-be' if mark in ('utf16be', 'utf32be') else 'utf-8')
        write('csv_file', 'gen-mark-%s.csv' % mark, prefix + body)
    write('csv_file', 'gen-nul.csv', b'Ferrite,1,2,3,4,5,6\r\n\x00Basalt,1,2,3,4,5,6\r\n')


def settings():
    out = [b';Automatically generated file. DO NOT MODIFY!!!', b'', b'[frmBlender]', b'State=0', b'Left=-40',
           b'Top=$1F', b'', b'[frmQRNMain]', b'State=2', b'Width=568', b'Height=2.5', b'Left=10', b'Top=true']
    for s in range(90):
        out.append(b'[Section%d]' % s if s % 3 else b'[ SECTION%d ] ; again' % (s // 3))
        for e in range(12):
            out.append(b'%sKey%d=%s' % (b' ' if e % 5 == 0 else b'', e,
                                          [b'1', b'-0', b'0x1F', b'TRUE', b'"a;b"=c', b'\xE9t\xE9', b'\xC3\x28'][e % 7]))
    write('settings_store', 'gen-many.ini', b'\r\n'.join(out) + b'\r\n')
    write('settings_store', 'gen-bare-breaks.ini', b'[a]\rx=1\ny=2\n\r[A]\r\nX=3\r\n')
    write('settings_store', 'gen-names-beyond-ascii.ini',
          '[Café]\r\nStraße=1\r\n[CAFÉ\u00a0]\r\nSTRASSE=2\r\n\u212aey=3\r\nkey=4\r\n'.encode() +
          b'[\xFF]\r\nn\xFE=1\r\nn\xFF=2\r\n')
    for mark, prefix in MARKS.items():
        write('settings_store', 'gen-mark-%s.ini' % mark, prefix + b'[frmQRNMain]\r\nState=1\r\n')


def drag_payload():
    def payload(origin, fields):
        return struct.pack('>10i', origin, *fields)
    write('drag_payload', 'ferrite-row', payload(0, [5, 233, 700, 300, 600, 50, 40, 120, 1]))
    write('drag_payload', 'blended-output', payload(1, [2, 900, 1, 2, 3, 4, 5, 95, 3]))
    write('drag_payload', 'empty-output', payload(1, [-1, 0, 0, 0, 0, 0, 0, 0, 0]))
    write('drag_payload', 'status-7', payload(1, [5, 233, 700, 300, 600, 50, 40, 120, 7]))
    write('drag_payload', 'short', payload(0, [5, 233, 700, 300, 600, 50, 40, 120, 1])[:39])


if __name__ == '__main__':
    hybrids()
    csv()
    settings()
    drag_payload()
