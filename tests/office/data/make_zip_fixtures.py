#!/usr/bin/python3
# Writes the ZIP fixtures that LibreOffice without Impress cannot make: two presentations with
# only the parts the replacement looks at, an archive cut short, and one with an entry name
# that climbs out of its folder. Run from this folder: python3 make_zip_fixtures.py
import zipfile

NS = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' \
     'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'

def slide(text):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<p:sld %s><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>%s</a:t></a:r></a:p>'
            '</p:txBody></p:sp></p:spTree></p:cSld></p:sld>' % (NS, text))

TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
         'package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')

def deck(name, slides):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', TYPES)
        z.writestr('ppt/presentation.xml', '<p:presentation %s/>' % NS)
        for number, text in slides:
            z.writestr('ppt/slides/slide%d.xml' % number, slide(text))

deck('deck.pptx', [(1, 'First Quorvex slide'), (2, 'Second Quorvex slide'), (3, 'Third Quorvex slide')])
# Slides 1, 2 and 10: slide 3 to 9 are missing, and 10 sorts after 2 only by number.
deck('gaps.pptx', [(1, 'One Quorvex'), (2, 'Two Quorvex'), (10, 'Ten Quorvex')])

with open('report.docx', 'rb') as f:
    whole = f.read()
with open('truncated.docx', 'wb') as f:
    f.write(whole[:len(whole) // 2])

with zipfile.ZipFile('climbing.docx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', TYPES)
    z.writestr('word/document.xml', slide('Quorvex'))
    z.writestr('../outside.xml', '<x>Quorvex</x>')
