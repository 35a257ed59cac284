#!/usr/bin/env python3
"""Writes a batch of mixed formulas twice: for norvique-eval (formulas.txt, one a line,
French decimal commas, "^" and "\\") and the same computations for bc (formulas.bc).

    bench/make_batch.py [--count N] [--seed S] OUTPUT_FOLDER

The batch is the same for the same count and seed. bc reads "scale=20" first; its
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
    args = parser.parse_args()

    rng = random.Random(args.seed)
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
