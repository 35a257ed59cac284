"""norvique-eval.exe under Wine against the Linux build's norvique-eval: the same formulas
and options through both; their outputs, messages and exit codes must be the same, byte for
byte, since standard input and output are bytes on both systems.

    python3 tests/windows/compare_eval.py <norvique-eval.exe> <Linux norvique-eval>
                                          <work folder> <source folder>

The work folder is made afresh: 20,000 formulas of the batch generator (bench/), a few with
definitions and errors, and bytes that a C runtime's text mode would take for the end of
the input (Ctrl+Z) or for line ends (CR), and NUL. WINEPREFIX comes from the caller.
"""

import os
import shutil
import subprocess
import sys

VARIABLES = ["Prix_HT=1234,5", "TxTVA_TN=20%", "Remise=Prix_HT*5%",
             "Calcul_TTC[Base;Taux]=Base*(1+Taux)", "Cercle[r]=3,14159*r^2"]
FEW = ["Prix_HT-Remise", "Calcul_TTC[Prix_HT;TxTVA_TN]", "2/3", "1/0", "(1", "Inconnu+1",
       "10^400", "Cercle[2]", "7\\3", "1e3", "0,1+0,2"]
CONTROL = b"1+1\n2\x1a+3\n4+4\n5*2\r\n6\r7\n8\x009\n\x0010/4\r\n\x1a\n11-1\n"
ENDS_IN_CTRL_Z = b"1+1\n2*3\n\x1a"

# (what is compared, the standard input, the arguments)
CASES = [
    ("20,000 formulas on standard input", "formulas.txt", []),
    ("20,000 formulas, --tsv", "formulas.txt", ["--tsv"]),
    ("20,000 formulas, --clipboard", "formulas.txt", ["--clipboard"]),
    ("20,000 formulas, --no-two-decimals", "formulas.txt", ["--no-two-decimals"]),
    ("definitions and errors", "few.txt", []),
    ("definitions and errors, --tsv", "few.txt", ["--tsv"]),
    ("definitions and errors, --clipboard", "few.txt", ["--clipboard"]),
    ("--no-two-decimals --no-separator", "few.txt", ["--no-two-decimals", "--no-separator"]),
    ("--version", None, ["--version"]),
    ("--help", None, ["--help"]),
    ("an unknown option", None, ["--inconnue"]),
    ("--tsv with --clipboard", None, ["--tsv", "--clipboard"]),
    ("formulas as arguments", None,
     ["--tsv", "1,5+2", "Calcul_TTC[100;TxTVA_TN]", "--", "-0", "1/0"]),
    ("formulas outside ASCII as arguments", None, ["--clipboard", "é+1", "Ω", "2€"]),
    ("a Ctrl+Z byte, lone carriage returns, CRLF, NUL", "control.txt", []),
    ("a Ctrl+Z byte, lone carriage returns, CRLF, NUL, --tsv", "control.txt", ["--tsv"]),
    ("NUL-separated formulas, -0", "control.txt", ["-0"]),
    ("input ending in a Ctrl+Z byte", "ends-in-ctrl-z.txt", []),
]


def run(argv, folder, input_name):
    stdin = open(os.path.join(folder, input_name), "rb") if input_name else subprocess.DEVNULL
    try:
        result = subprocess.run(argv, cwd=folder, stdin=stdin, capture_output=True)
    finally:
        if input_name:
            stdin.close()
    return result.returncode, result.stdout, result.stderr


def first_difference(linux, windows):
    for number, (a, b) in enumerate(zip(linux.splitlines(), windows.splitlines()), 1):
        if a != b:
            return f"line {number}: Linux {a[:120]!r}, Windows {b[:120]!r}"
    return f"lengths {len(linux)} and {len(windows)} bytes"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    windows_eval, linux_eval, folder, source = (os.path.abspath(a) for a in sys.argv[1:])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([sys.executable, os.path.join(source, "bench", "make_batch.py"), "--count",
                    "20000", folder], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "VARIABLES.TXT"), "w", encoding="utf-8") as file:
        file.write("\n".join(VARIABLES) + "\n")
    with open(os.path.join(folder, "few.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join(FEW) + "\n")
    for name, content in (("control.txt", CONTROL), ("ends-in-ctrl-z.txt", ENDS_IN_CTRL_Z)):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(content)

    differences = 0
    for label, input_name, arguments in CASES:
        windows = run(["wine", windows_eval] + arguments, folder, input_name)
        linux = run([linux_eval] + arguments, folder, input_name)
        if windows == linux:
            continue
        differences += 1
        print(f"norvique-eval.exe differs from the Linux build: {label} "
              f"(exit codes {windows[0]} and {linux[0]})")
        for stream, index in (("output", 1), ("messages", 2)):
            if windows[index] != linux[index]:
                print(f"    {stream}: {first_difference(linux[index], windows[index])}")
    if differences:
        sys.exit(f"norvique-eval.exe: {differences} of {len(CASES)} cases differ from the "
                 "Linux build")
    print(f"norvique-eval.exe: the same output as the Linux build in all {len(CASES)} cases")


if __name__ == "__main__":
    main()
