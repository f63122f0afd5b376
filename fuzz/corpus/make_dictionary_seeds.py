#!/usr/bin/env python3
"""Writes the seed inputs of dictionary_fuzzer into fuzz/corpus/dictionary/.

Both dictionary forms, texts that refer to other keys, to themselves and to missing keys, the
four placeholders and more, and the reader's edge cases (self-closed and unclosed elements).
"""
import pathlib

DICTIONARY = ('<?xml version="1.0"?>\r\n'
              '<Dictionary>\r\n'
              '\t<s n="Yes">Oui</s>\r\n'
              '\t<s n="Chain">[%Yes%] %No% %%</s>\r\n'
              '\t<s n="Self">%Self%%Self%</s>\r\n'
              '\t<s n="Score">#p of #P, #p#p#p</s>\r\n'
              '\t<s n="Closed"/>\r\n'
              '\t<s n="Empty"></s>\r\n'
              '</Dictionary>\r\n'
              '<texts><phrase tag="Play" text="Play &amp; %Yes%"/></texts>\r\n'
              '"Yes" "Chain" "Self" "Score" "%Chain%%Score%" "Missing"\r\n')

SEEDS = {
    'both_forms.xml': DICTIONARY.encode('ascii'),
    'unclosed.xml': b'<Dictionary><s n="Open">50%% and %Open',
    'nested.xml': b'<all><Dictionary/><texts><phrase tag="A" text="%A%%A%%A%"/>'
                  b'<phrase text="no tag"/></texts><Dictionary><s n="B">#P#p</s></Dictionary>'
                  b'</all> "A" "B" "%A%"',
    'wide.xml': ('\ufeff<Dictionary><s n="\u0141">\u4e2d %A% #p</s></Dictionary>'
                 ).encode('utf-16-le'),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / 'dictionary'
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == '__main__':
    main()
