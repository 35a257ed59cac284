#!/usr/bin/env python3
"""Writes a batch of mixed formulas twice: for norvique-eval (formulas.txt, one a line,
French decimal commas, "^" and "\\") and the same computations for bc (formulas.bc).

    bench/make_batch.py [--count N] [--seed S] [--random] OUTPUT_FOLDER

The batch is the same for the same count and seed. With --random, the formulas are random
trees over many magnitudes instead (integers of 1 to 45 digits, decimals of up to 16 whole
and 20 decimal digits, powers, every operator and sign), each computed here as the
calculator computes it so that only formulas with a finite result are kept: they check
that two programs write the same bytes, they are not a workload. bc reads "scale=20" first; its
remainders are computed with scale=0 so that they stay integer remainders, as in the
calculator. Signs are written so that both read them alike ("3*-4", never "--").
"""

import argparse
import os
import random


def decimal(rng, int_digits=3, frac_digits=3):
    whole = rng.randint(0, 10**int_digits - 1)
    frac = rng.randint(0, 10**frac_digits - 1)
    return f"{whole}.{frac:0{frac_digits}d}".rstrip("0").rstrip(".") if frac else str(whole)


def nonzero_decimal(rng):
    while True:
        text = decimal(rng)
        if float(text) != 0:
            return text


def sum_of_decimals(rng):
    terms = [decimal(rng) for _ in range(rng.randint(3, 6))]
    text = terms[0]
    for term in terms[1:]:
        text += rng.choice("+-") + term
    return text


def product_of_decimals(rng):
    return "*".join(decimal(rng, 2, 2) for _ in range(rng.randint(2, 4)))


def integer_power(rng):
    base = rng.choice([2, 2, 3, 5, 7, 10])
    limit = {2: 100, 3: 60, 5: 40, 7: 35, 10: 30}[base]
    return f"{base}^{rng.randint(0, limit)}"


def divisions_in_parentheses(rng):
    left = f"({decimal(rng)}+{decimal(rng)})"
    right = f"({nonzero_decimal(rng)}+{rng.randint(1, 99)})"
    text = f"{left}/{right}"
    if rng.random() < 0.5:
        text = f"({text}-{decimal(rng, 2, 1)})/{rng.randint(1, 50)}"
    return text


def remainder(rng):
    # Kept apart: bc needs scale=0 around it (see formula_for_bc).
    return f"{rng.randint(1, 10**9)}\\{rng.randint(1, 10**4)}"


def big_product(rng):
    a = rng.randint(10**29, 10**30 - 1)
    b = rng.randint(10**19, 10**20 - 1)
    return f"{a}*{b}"


def signed(rng):
    choice = rng.randint(0, 2)
    if choice == 0:
        return f"-{decimal(rng)}*-{decimal(rng, 2, 1)}"
    if choice == 1:
        return f"-({decimal(rng)}+{decimal(rng)})*{rng.randint(2, 9)}"
    return f"{rng.randint(1, 999)}-(-{decimal(rng)})+-{rng.randint(1, 99)}"


GENERATORS = [
    (sum_of_decimals, 3),
    (product_of_decimals, 2),
    (integer_power, 2),
    (divisions_in_parentheses, 2),
    (remainder, 1),
    (big_product, 1),
    (signed, 2),
]


# --- random formulas over many magnitudes ----------------------------------------

EXACT = 2**53
WIDEST = 2**400  # far below the calculator's integer limit


class Rejected(Exception):
    """A formula whose value would not be finite, or leave what the stand-in takes."""


def checked(value):
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")) or abs(value) > 1e300:
            raise Rejected()
    elif abs(value) > WIDEST:
        raise Rejected()
    return value


def as_float(value):
    try:
        return float(value)  # the nearest double, ties to even
    except OverflowError:
        raise Rejected() from None


def random_leaf(rng):
    kind = rng.randint(0, 9)
    if kind <= 3:
        digits = rng.choice([1, 1, 2, 3, 5, 9, 15, 16, 17, 19, 20, 25, 30, 38, 39, 45])
        value = rng.randint(0 if digits == 1 else 10 ** (digits - 1), 10**digits - 1)
        return str(value), value
    if kind <= 7:
        whole = rng.choice([0, 1, 2, 3, 6, 10, 13, 15, 16])
        places = rng.choice([1, 2, 3, 4, 6, 10, 15, 17, 20])
        whole_text = str(rng.randint(0, 10**whole - 1)) if whole else "0"
        text = f"{whole_text}.{rng.randint(0, 10**places - 1):0{places}d}"
        return text, float(text)
    base = rng.randint(2, 12)
    exponent = rng.randint(0, 80)
    return f"{base}^{exponent}", base**exponent


def random_tree(rng, depth):
    """(text, value) of a random formula; the text is written with points."""
    if depth == 0 or rng.random() < 0.3:
        text, value = random_leaf(rng)
        if rng.random() < 0.15:
            return f"(-{text})", checked(-value)
        return text, value
    left_text, left = random_tree(rng, depth - 1)
    right_text, right = random_tree(rng, depth - 1)
    op = rng.choice("++--**//\\")
    integers = isinstance(left, int) and isinstance(right, int)
    if op == "+":
        value = left + right if integers else as_float(left) + as_float(right)
    elif op == "-":
        value = left - right if integers else as_float(left) - as_float(right)
    elif op == "*":
        value = left * right if integers else as_float(left) * as_float(right)
    elif op == "/":
        if right == 0 or (integers and (abs(left) > EXACT or abs(right) > EXACT)):
            raise Rejected()
        value = left / right if integers else as_float(left) / as_float(right)
    else:
        if not integers or right == 0 or abs(left) >= 2**100 or abs(right) >= 2**100:
            raise Rejected()
        value = left % right  # floored, as the calculator's
    text = f"({left_text}){op}({right_text})"
    if rng.random() < 0.1:
        return f"-({text})", checked(-value)
    return text, checked(value)


def random_formula(rng):
    while True:
        try:
            return random_tree(rng, rng.randint(1, 4))[0]
        except Rejected:
            pass


def formula_for_norvique(formula):
    # The point-written formula as a French user types it.
    return formula.replace(".", ",")


def formula_for_bc(formula):
    if "\\" in formula:
        return "scale=0; " + formula.replace("\\", "%") + "; scale=20"
    return formula


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output_folder")
    parser.add_argument("--count", type=int, default=10_000)
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--random", action="store_true",
                        help="random formulas over many magnitudes, to compare output bytes")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    if args.random:
        formulas = [random_formula(rng) for _ in range(args.count)]
    else:
        makers = [maker for maker, weight in GENERATORS for _ in range(weight)]
        formulas = [rng.choice(makers)(rng) for _ in range(args.count)]

    os.makedirs(args.output_folder, exist_ok=True)
    with open(os.path.join(args.output_folder, "formulas.txt"), "w", newline="\n") as out:
        for formula in formulas:
            out.write(formula_for_norvique(formula) + "\n")
    with open(os.path.join(args.output_folder, "formulas.bc"), "w", newline="\n") as out:
        out.write("scale=20\n")
        for formula in formulas:
            out.write(formula_for_bc(formula) + "\n")


if __name__ == "__main__":
    main()
