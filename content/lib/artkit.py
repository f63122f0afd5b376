"""What the content generators share: the palette, the SVG page and rendering by rsvg-convert.

The build runs the generators with this folder on PYTHONPATH ("import artkit").
"""
import os
import shutil
import subprocess

RSVG = os.environ.get("RSVG_CONVERT", "rsvg-convert")


def read_palette(path):
    """Named colours of the lines "name #rrggbb" (lower case); '#' starts a comment line."""
    colours = {}
    with open(path, encoding="utf-8") as source:
        for line in source:
            parts = line.split()
            if len(parts) >= 2 and not parts[0].startswith("#") and parts[1].startswith("#"):
                colours[parts[0]] = parts[1].lower()
    return colours


def svg(width, height, body, comment=None):
    """An SVG page of width x height user units, one unit a pixel."""
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f"<!-- {comment} -->\n") if comment else ""
    return (f'{head}<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def render(svg_path, png_path, width=None, height=None, keep_aspect=False):
    """One SVG file to a PNG, at its own size or fitted to width x height."""
    command = [RSVG, "--format=png"]
    if keep_aspect:
        command.append("--keep-aspect-ratio")
    if width is not None:
        command += [f"--width={width}", f"--height={height}"]
    subprocess.run(command + ["--output=" + png_path, svg_path], check=True)


def render_frames(frames, width, height, out_dir, work_dir, cutter):
    """Renders equal-sized frames, [(file name, SVG text)], into out_dir as PNGs.

    A renderer run costs far more than a small frame's drawing, so the distinct frames are
    drawn side by side into one sheet, rendered once and cut apart by the cutter (framecut);
    frames of the same SVG text are rendered once and copied. Each frame is a nested <svg> at
    whole-pixel offsets, clipped to its own page, so it gets the pixels it would get alone."""
    distinct = []
    first_of = {}
    for name, text in frames:
        if text not in first_of:
            first_of[text] = name
            distinct.append((name, text))
    columns = max(1, min(len(distinct), 4096 // width))
    rows = (len(distinct) + columns - 1) // columns
    pages = []
    for i, (_, text) in enumerate(distinct):
        start = text.index("<svg ") + len("<svg ")
        x, y = (i % columns) * width, (i // columns) * height
        pages.append(f'<svg x="{x}" y="{y}" ' + text[start:])
    sheet_svg = os.path.join(work_dir, "sheet.svg")
    sheet_png = os.path.join(work_dir, "sheet.png")
    with open(sheet_svg, "w", encoding="utf-8") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{columns * width}" '
                f'height="{rows * height}">\n' + "".join(pages) + "</svg>\n")
    render(sheet_svg, sheet_png)
    subprocess.run([cutter, sheet_png, str(width), str(height), out_dir] +
                   [name for name, _ in distinct], check=True)
    for name, text in frames:
        if first_of[text] != name:
            shutil.copyfile(os.path.join(out_dir, first_of[text]), os.path.join(out_dir, name))
