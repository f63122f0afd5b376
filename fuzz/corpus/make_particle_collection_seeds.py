#!/usr/bin/env python3
"""Writes the seed inputs of particle_collection_fuzzer into fuzz/corpus/particle_collection/.

The demo collection, collections with every range key of both emitter classes, reversed and
non-numeric ranges, unknown classes, nameless and duplicate emitters, and a lone emitter file.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
DEMO = HERE.parent.parent / 'content' / 'scenes' / 'ParticleCollection.xml'


def emitter(kind, items):
    body = ''.join(f'<{t} Name="{n}" Value="{v}"/>' for t, n, v in items)
    return f'<ParticleEmitter Type="{kind}"><Properties>{body}</Properties></ParticleEmitter>'


EVERY_KEY = [
    ('string', 'Name', 'All'), ('vector2d', 'PPSRange', '40;60'),
    ('vector2d', 'LifeTimeRange', '100;900'), ('string', 'ColorsRange', 'ff000000;80ffffff'),
    ('vector2d', 'RadiusRange', '0;30'), ('vector2d', 'VelocityXRange', '-5;5'),
    ('vector2d', 'VelocityYRange', '-50;-20'), ('vector2d', 'VelocityRotationAngleRange', '-45;45'),
    ('vector2d', 'AccelerationXRange', '1;2'), ('vector2d', 'AccelerationYRange', '3;4'),
    ('vector2d', 'AngleRange', '-180;180'), ('vector2d', 'AngVelocityRange', '-90;90'),
    ('color', 'ColorStart', 'ffff0000'), ('color', 'ColorEnd', '000000ff'),
    ('float', 'ColorVariation', '0.5'), ('vector2d', 'ScaleRange', '1;2'),
    ('float', 'ScaleVariation', '0.5'), ('vector2d', 'StartScaleTimeRange', '50;150'),
]
RECTANGLE = [(t, n, v) for t, n, v in EVERY_KEY if n != 'RadiusRange'] + [
    ('vector2d', 'XRange', '10;40'), ('vector2d', 'YRange', '0;20')]
BROKEN = [
    ('string', 'Name', 'Broken'), ('vector2d', 'PPSRange', '1e30;-1e30'),
    ('vector2d', 'LifeTimeRange', 'nan;inf'), ('vector2d', 'AngleRange', '1e38;-1e38'),
    ('int', 'ScaleRange', '3'), ('string', 'ColorsRange', ';;zz;123456789abc'),
    ('vector2d', 'StartScaleTimeRange', '-5;1e20'), ('vector2d', 'RadiusRange', '5;-5'),
]

SEEDS = {
    'every_key.xml': '<ParticleCollection>' + emitter('PointEmitter', EVERY_KEY) +
                     emitter('RectangleEmitter', [(t, n, 'Rect' if n == 'Name' else v)
                                                  for t, n, v in RECTANGLE]) +
                     '</ParticleCollection>',
    'broken.xml': '<ParticleCollection>' + emitter('PointEmitter', BROKEN) +
                  emitter('RectangleEmitter', [(t, n, 'BrokenRect' if n == 'Name' else v)
                                               for t, n, v in BROKEN]) +
                  '</ParticleCollection>',
    'unknown_and_nameless.xml': '<ParticleCollection>' +
                                emitter('NoSuchEmitter', [('string', 'Name', 'X')]) +
                                emitter('PointEmitter', [('vector2d', 'PPSRange', '5;5')]) +
                                emitter('PointEmitter', [('string', 'Name', 'X')]) +
                                emitter('PointEmitter', [('string', 'Name', 'X')]) +
                                '</ParticleCollection>',
    'lone_emitter.pemt': emitter('RectangleEmitter', RECTANGLE),
    'unclosed.xml': '<ParticleCollection><ParticleEmitter Type="PointEmitter"><Properties>'
                    '<string Name="Name" Value="Open"/>',
}


def main():
    out = HERE / 'particle_collection'
    out.mkdir(exist_ok=True)
    for name, text in SEEDS.items():
        (out / name).write_bytes(text.encode('ascii'))
    if DEMO.exists():
        (out / 'demo.xml').write_bytes(DEMO.read_bytes())


if __name__ == '__main__':
    main()
