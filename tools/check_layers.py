#!/usr/bin/env python3
"""Checks that the engine's includes point down its layers.

The layers and their folders are written in engine/LAYERS, lowest first.  A
file may include headers of its own layer and of the layers below it.  An
upward include still waiting to be taken out is listed in
engine/LAYERS.pending as "file -> header"; the list may only shrink: an entry
that no longer occurs fails too, so that it is deleted with the include.  The
lowest layer may have no entry at all.

    check_layers.py ROOT                   check the tree at ROOT
    check_layers.py ROOT --planted         show that an upward include of
                                           every kind and direction is caught
    check_layers.py ROOT --write-pending   rewrite LAYERS.pending from the tree
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
PATH_TOKEN = re.compile(r'^[A-Za-z0-9_.]+(/[A-Za-z0-9_.]+)*(/|\.h)$')
SOURCE = re.compile(r'\.(h|cpp|inc)$')


def read_layers(engine):
    """[(name, [prefix, ...])] lowest first, from engine/LAYERS."""
    layers = []
    with open(os.path.join(engine, 'LAYERS'), encoding='utf-8') as f:
        for line in f:
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            tokens = line.split()
            if not line[0].isspace():
                layers.append((tokens[0], []))
                tokens = tokens[1:]
            for token in tokens:
                if not PATH_TOKEN.match(token):
                    break
                layers[-1][1].append(token)
    return layers


def layer_of(path, layers):
    """Index of the layer holding path (relative to engine/), or None."""
    best, best_len = None, -1
    for index, (_, prefixes) in enumerate(layers):
        for prefix in prefixes:
            hit = path.startswith(prefix) if prefix.endswith('/') else path == prefix
            if hit and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def resolve(name, file, engine):
    """The engine header an include names, relative to engine/, or None."""
    candidates = []
    if name.startswith('engine/'):
        candidates.append(name[len('engine/'):])
    candidates.append(name)
    candidates.append('include/' + name)
    candidates.append(os.path.normpath(os.path.join(os.path.dirname(file), name)))
    for candidate in map(os.path.normpath, candidates):
        if candidate.startswith('..') or os.path.isabs(candidate):
            continue
        if os.path.isfile(os.path.join(engine, candidate)):
            return candidate.replace(os.sep, '/')
    return None


def engine_files(engine):
    for folder, dirs, files in os.walk(engine):
        dirs.sort()
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.relpath(os.path.join(folder, name), engine).replace(os.sep, '/')


def upward_includes(engine, layers, extra=None):
    """(problems, upward) where upward is the set of "file -> header" pairs."""
    problems, upward = [], set()
    for file in engine_files(engine):
        own = layer_of(file, layers)
        if own is None:
            problems.append(f'engine/{file}: in no layer of engine/LAYERS')
            continue
        with open(os.path.join(engine, file), encoding='utf-8', errors='replace') as f:
            names = [m.group(1) for m in map(INCLUDE.match, f) if m]
        names += (extra or {}).get(file, [])
        for name in names:
            header = resolve(name, file, engine)
            if header is None:
                continue
            theirs = layer_of(header, layers)
            if theirs is not None and theirs > own:
                upward.add(f'{file} -> {header}')
    return problems, upward


def read_pending(engine):
    path = os.path.join(engine, 'LAYERS.pending')
    if not os.path.exists(path):
        return set()
    with open(path, encoding='utf-8') as f:
        return {line.strip() for line in f if line.strip() and not line.startswith('#')}


PENDING_HEADER = """\
# Upward includes still to be taken out of the engine, one "file -> header"
# a line (paths inside engine/).  tools/check_layers.py fails on an upward
# include not listed here and on a line here that no longer occurs: delete
# the line with the include.  Never add one; rewrite with --write-pending.
"""


def check(root):
    engine = os.path.join(root, 'engine')
    layers = read_layers(engine)
    problems, upward = upward_includes(engine, layers)
    pending = read_pending(engine)
    for pair in sorted(upward - pending):
        file, header = pair.split(' -> ')
        problems.append(f'engine/{file}: includes "{header}", a header of the {layers[layer_of(header, layers)][0]} '
                        f'layer, above its own ({layers[layer_of(file, layers)][0]})')
    for pair in sorted(pending - upward):
        problems.append(f'engine/LAYERS.pending: "{pair}" no longer occurs; delete the line')
    for pair in sorted(pending):
        if layer_of(pair.split(' -> ')[0], layers) == 0:
            problems.append(f'engine/LAYERS.pending: "{pair}": the {layers[0][0]} layer may have no exception')
    return problems, len(upward & pending)


def planted(root):
    """Plants, for each pair of a layer and one above it, an include of the
    upper one in a file of the lower, in the three spellings an include can
    take, and checks that every one is reported."""
    engine = os.path.join(root, 'engine')
    layers = read_layers(engine)
    files = list(engine_files(engine))
    pending = read_pending(engine)
    missed, tried = [], 0
    for low, (low_name, _) in enumerate(layers):
        lower = [f for f in files if layer_of(f, layers) == low and f.endswith('.cpp')]
        for high in range(low + 1, len(layers)):
            headers = [f for f in files if layer_of(f, layers) == high and f.endswith('.h')]
            if not lower or not headers:
                continue
            file = lower[0]
            # A pair the tree already holds as pending would not be new.
            header = next((h for h in headers if f'{file} -> {h}' not in pending), None)
            if header is None:
                continue
            up = os.path.relpath(header, os.path.dirname(file)).replace(os.sep, '/')
            for spelling in (header, up, 'engine/' + header):
                tried += 1
                _, upward = upward_includes(engine, layers, {file: [spelling]})
                if f'{file} -> {header}' not in upward - pending:
                    missed.append(f'engine/{file}: #include "{spelling}" ({low_name} -> {layers[high][0]}) was not caught')
    return missed, tried


def write_pending(root):
    engine = os.path.join(root, 'engine')
    layers = read_layers(engine)
    _, upward = upward_includes(engine, layers)
    with open(os.path.join(engine, 'LAYERS.pending'), 'w', encoding='utf-8') as f:
        f.write(PENDING_HEADER)
        for pair in sorted(upward):
            f.write(pair + '\n')
    print(f'{len(upward)} upward includes written to engine/LAYERS.pending')


def main(argv):
    if len(argv) < 2 or len(argv) > 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, mode = argv[1], argv[2] if len(argv) == 3 else ''
    if mode == '--write-pending':
        write_pending(root)
        return 0
    if mode == '--planted':
        missed, tried = planted(root)
        for line in missed:
            print(line, file=sys.stderr)
        print(f'{tried - len(missed)} of {tried} planted upward includes caught')
        return 1 if missed or not tried else 0
    if mode:
        print(__doc__, file=sys.stderr)
        return 2
    problems, pending = check(root)
    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        return 1
    print(f'engine includes point down its layers ({pending} pending exceptions)')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
