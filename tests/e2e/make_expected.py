#!/usr/bin/env python3
"""Writes expected/(TXT_Mon essai)_Artraits.scp: what the editing pass of editing_pass.sh
must save from tests/fixtures/ARTRAITS.TXT. Run it after changing the fixture or the pass,
then read the diff against the fixture by eye before committing.

The edits, in the order the player makes them:
  1. third list line = table row 5; ticks "Anneau 1" (column 3) and "Main droite"
     (column 9), types 8125 as gold, presses C+. C+ rewrites every slot column of the
     line: "x" where the box is ticked, a single space everywhere else.
     The fourth line (table row 6) is stored too and taken back with C-: it stays as read.
  2. the ambidexterity AutoMod on every row, header rows included: hand columns 9 and 10
     (the header's second "1" is in column 4).
  3. the badge AutoMod: table row 52, last column, takes the badge's text.
The save writes CR LF after every row; the fixture is CR LF already and keeps its bytes
(Windows-1252) everywhere else, the lone LFs inside descriptions included.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
FIXTURE = HERE.parent / "fixtures" / "ARTRAITS.TXT"
OUT = HERE / "expected" / "(TXT_Mon essai)_Artraits.scp"

ROW = 5                 # third list line
TICKED_AFTER_EDIT = {12, 15, 22}  # columns the panel showed ticked ("x" exactly) before the edit
TICKED_BY_PLAYER = {3, 9}
GOLD = b"8125"
FIRST_HAND, SECOND_HAND = 9, 10
BADGE_ROW = 52
BADGE = ('"{Médaille du Courage}\n\nLa médaille du courage augmente votre Moral de +1\n'
         'Et immunise vos troupes contre les sorts d\'Esprit."').encode("cp1252")


def main():
    data = FIXTURE.read_bytes()
    assert data.endswith(b"\r\n")
    rows = [line.split(b"\t") for line in data[:-2].split(b"\r\n")]
    width = max(len(r) for r in rows)

    def cell(r, c):
        fields = rows[r - 1]
        return fields[c - 1] if c <= len(fields) else b""

    def set_cell(r, c, text):
        fields = rows[r - 1]
        while len(fields) < c:
            fields.append(b"")
        fields[c - 1] = text

    # The panel shows a box ticked only for an exact "x".
    shown = {c for c in range(3, width - 1) if cell(ROW, c) == b"x"}
    assert shown == TICKED_AFTER_EDIT, shown
    ticked = shown | TICKED_BY_PLAYER
    for c in range(3, width - 1):
        set_cell(ROW, c, b"x" if c in ticked else b" ")
    set_cell(ROW, 2, GOLD)

    for r in range(1, len(rows) + 1):
        if cell(r, FIRST_HAND).strip(b" ") == b"x":
            set_cell(r, SECOND_HAND, b"x")
        if cell(r, SECOND_HAND).strip(b" ") == b"x":
            set_cell(r, FIRST_HAND, b"x")

    set_cell(BADGE_ROW, width, BADGE)

    OUT.parent.mkdir(exist_ok=True)
    OUT.write_bytes(b"\r\n".join(b"\t".join(r) for r in rows) + b"\r\n")


if __name__ == "__main__":
    main()
