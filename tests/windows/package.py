"""What the Windows package holds besides working programs: each program's version
information, manifest and icon, the licence of every part, and no path of the build machine.

    python3 tests/windows/package.py <norvique-windows.zip> <version> <build path>...

The resources are read with wrestool (icoutils) from the programs as the zip holds them:
the version information (product, publisher, version, file name), the manifest (Windows 10
and 11, long paths, started as invoker, the version) and, for norvique.exe, an icon whose
every image has 8 bits a channel. The LICENCES folder must hold the terms of each part
that a shipped file comes from, as the Debian package it names states them, and the
complete GPL and LGPL texts. No file holds one of the build paths given, nor any absolute
path of a source file.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

PROGRAMS = {
    "norvique.exe": {"icon": True},
    "norvique-eval.exe": {"icon": False},
}
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

# Which part each shipped file comes from, by its name; the programs hold RE2 and, for
# norvique-eval.exe, the compiler's runtime.
PARTS_OF_FILES = [
    (r"^norvique(-eval)?\.exe$", ["RE2", "GCC-runtime", "MinGW-w64-runtime"]),
    (r"^libgmp-\d+\.dll$", ["GMP"]),
    (r"^libmpfr-\d+\.dll$", ["MPFR"]),
    (r"^(Qt6\w+\.dll|platforms/\w+\.dll|styles/\w+\.dll|translations/qtbase_fr\.qm)$",
     ["Qt"]),
    (r"^(libstdc\+\+-6|libgcc_s_seh-1)\.dll$", ["GCC-runtime"]),
    (r"^libwinpthread-1\.dll$", ["MinGW-w64-runtime"]),
]
NOT_PARTS = r"^(qt\.conf|LISEZMOI\.txt|LICENCES/.*)$"
COMPLETE_TEXTS = {"GPL-3.txt": "GPL-3", "LGPL-3.txt": "LGPL-3"}


class Failure(AssertionError):
    pass


def resource(exe, kind):
    """The raw resources of a type, as wrestool gives them."""
    done = subprocess.run(["wrestool", "-x", "--raw", "-t", kind, exe], capture_output=True,
                          timeout=60)
    if done.returncode != 0 or not done.stdout:
        raise Failure(f"{os.path.basename(exe)}: no resource of type {kind}: "
                      f"{done.stderr.decode(errors='replace')}")
    return done.stdout


def version_strings(exe):
    """The StringFileInfo values: UTF-16 key, padding to 32 bits, UTF-16 value."""
    text = resource(exe, "16").decode("utf-16-le", errors="replace")
    return dict(re.findall(r"(CompanyName|FileDescription|FileVersion|InternalName|"
                           r"OriginalFilename|ProductName|ProductVersion)\x00+([^\x00]*)\x00",
                           text))


def check_version(exe, version):
    name = os.path.basename(exe)
    strings = version_strings(exe)
    expected = {"CompanyName": "Norvique", "ProductName": "Norvique", "FileVersion": version,
                "ProductVersion": version, "OriginalFilename": name}
    for key, value in expected.items():
        if strings.get(key) != value:
            raise Failure(f"{name}: version information {key} is {strings.get(key)!r}, "
                          f"not {value!r}")
    if not strings.get("FileDescription"):
        raise Failure(f"{name}: no FileDescription in its version information")


def check_manifest(exe, version):
    name = os.path.basename(exe)
    root = ElementTree.fromstring(resource(exe, "24"))
    found = {element.tag.split("}")[-1]: element for element in root.iter()}
    identity = found.get("assemblyIdentity")
    if identity is None or identity.get("version") != version + ".0":
        raise Failure(f"{name}: the manifest's version is not {version}.0")
    supported = [element.get("Id") for element in root.iter() if
                 element.tag.endswith("}supportedOS")]
    if WINDOWS_10 not in supported:
        raise Failure(f"{name}: the manifest does not name Windows 10 and 11: {supported}")
    long_paths = found.get("longPathAware")
    if long_paths is None or long_paths.text.strip() != "true":
        raise Failure(f"{name}: the manifest is not longPathAware")
    level = found.get("requestedExecutionLevel")
    if level is None or level.get("level") != "asInvoker":
        raise Failure(f"{name}: the manifest does not start it as invoker")


def icon_images(ico):
    """(size, bits a channel, what) of each image of an .ico file."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    if kind != 1:
        raise Failure("the icon resource is not an icon")
    images = []
    for index in range(count):
        width, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", ico,
                                                                  6 + 16 * index)
        data = ico[offset:offset + length]
        if data.startswith(b"\x89PNG\r\n\x1a\n"):
            # IHDR: width, height, then the bit depth of a channel and the colour type.
            depth, colour = data[24], data[25]
            images.append((width or 256, depth, f"PNG, colour type {colour}"))
        else:
            bits = struct.unpack_from("<H", data, 14)[0]
            images.append((width or 256, bits // 4 if bits == 32 else bits,
                           f"bitmap of {bits} bits a pixel"))
    return images


def check_icon(exe):
    done = subprocess.run(["wrestool", "-x", "-t", "group_icon", exe], capture_output=True,
                          timeout=60)
    if done.returncode != 0 or not done.stdout:
        raise Failure(f"{os.path.basename(exe)} has no icon")
    images = icon_images(done.stdout)
    if 256 not in [size for size, _, _ in images]:
        raise Failure(f"the icon has no 256-pixel image: {images}")
    for size, bits, what in images:
        if bits != 8:
            raise Failure(f"the icon's {size}-pixel image has {bits} bits a channel ({what})")


def check_licences(folder):
    """Every shipped file's parts have their terms in LICENCES, as Debian states them."""
    licences = os.path.join(folder, "LICENCES")
    if not os.path.isdir(licences):
        raise Failure(f"no LICENCES folder in {folder}")
    files = sorted(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
                   for top, _, names in os.walk(folder) for name in names)
    needed = set()
    for name in files:
        parts = [parts for pattern, parts in PARTS_OF_FILES if re.match(pattern, name)]
        if not parts and not re.match(NOT_PARTS, name) and name != "uninstall.exe":
            raise Failure(f"{name}: no part is known to ship it, so no licence covers it")
        needed.update(*parts)
    with open(os.path.join(licences, "Norvique.txt"), encoding="utf-8") as terms:
        listed = dict(re.findall(r"^ +([\w-]+)\.txt +.*\(Debian package ([\w.+-]+)\)\r?$",
                                 terms.read(), re.MULTILINE))
    expected = {f"{part}.txt": f"/usr/share/doc/{listed.get(part, '?')}/copyright"
                for part in needed}
    expected.update({name: f"/usr/share/common-licenses/{licence}"
                     for name, licence in COMPLETE_TEXTS.items()})
    for name, source in sorted(expected.items()):
        path = os.path.join(licences, name)
        if not os.path.isfile(path):
            raise Failure(f"LICENCES/{name} is missing ({sorted(os.listdir(licences))})")
        with open(path, "rb") as shipped, open(source, "rb") as original:
            if shipped.read().replace(b"\r\n", b"\n") != original.read():
                raise Failure(f"LICENCES/{name} is not the text of {source}")


# A file name of the build machine: an absolute Unix path to a source file (a library built
# elsewhere keeps the paths of that machine, which no path given here would match).
SOURCE_PATH = re.compile(
    rb"(?<![\w.+-])/[\w.+-]+(?:/[\w.+-]+)+\.(?:c|cc|cpp|cxx|h|hpp|S|asm)\b")


def check_no_build_path(folder, paths):
    for top, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(top, name), "rb") as file:
                data = file.read()
            where = os.path.relpath(os.path.join(top, name), folder)
            for path in paths:
                if path.encode() in data:
                    raise Failure(f"{where} holds the build path {path}")
            found = SOURCE_PATH.search(data)
            if found:
                raise Failure(f"{where} holds the build path {found.group().decode()}")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    package, version, build_paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="norvique-package-") as work:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(work)
        folder = os.path.join(work, "Norvique")
        try:
            for name, wanted in PROGRAMS.items():
                exe = os.path.join(folder, name)
                if not os.path.exists(exe):
                    continue
                check_version(exe, version)
                check_manifest(exe, version)
                if wanted["icon"]:
                    check_icon(exe)
                print(f"package: {name} has its version information, manifest"
                      f"{' and 8-bit icon' if wanted['icon'] else ''}")
            check_licences(folder)
            print("package: the licence of every part is in LICENCES")
            check_no_build_path(folder, build_paths)
            print("package: no file holds a build path")
        except Failure as failure:
            print(f"package: FAILED: {failure}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
