#!/usr/bin/env python3
"""Reference values for the unit tests, from GNU units (Debian package "units").

Writes two tables:

tests/data/unit_factors.txt
    One line per row of unit_table, in its order: index, name, definition,
    the factor that `units` gives for the row's unit in the base units of the
    row's definition, and the relative tolerance the test allows.  `units`
    also checks that the unit and the definition are conformable, so a wrong
    definition fails here.  Exact factors must agree to 1E-14; factors that
    are rounded decimals to the 12 digits the table holds them in (see
    default_tolerance); the rows that use an older value of a measured
    constant or an older definition get a wider tolerance, each with its
    reason below.

tests/data/unit_conversions.txt
    Conversions between unit texts: the full temperature grid, angles in each
    angle mode, a few lengths and volumes, and the error cases.

Texts use the calculator character set; in the files every byte outside
'!'..'~' is written \\xNN, and the empty text (a plain number) is "-".

The answers of `units` are recorded in tools/units_answers.txt (one line a
question: the two expressions and the answer, tab separated), so that the
tables regenerate without the program and do not change with its version.
After adding or changing a row, run it with --ask-units: that asks the
`units` program (apt-get install units) every question again and rewrites
the record.  Run from the repository root:
    python3 tools/gen_unit_reference.py [--ask-units]
"""
import os
import subprocess
import sys
from decimal import Decimal

DEG = "\x13"     # degree sign
MICRO = "\x11"
RING = "\x14"    # angstrom
OHM = "\x82"
POW = "\x1e"     # the power sign of unit texts

EXACT_TOL = "1E-14"

# (name, definition or None for a base unit, expression for `units`, tolerance, reason)
# Keep in the order of unit_table (engine/numbers/unit_table.cpp).
M2, M3 = "m" + POW + "2", "m" + POW + "3"
FORCE = "kg*m/s" + POW + "2"
ENERGY = "kg*m" + POW + "2/s" + POW + "2"
POWER = "kg*m" + POW + "2/s" + POW + "3"
PRESSURE = "kg/(m*s" + POW + "2)"
ILLUM = "cd*sr/m" + POW + "2"
LUM = "cd/m" + POW + "2"
DOSE = "m" + POW + "2/s" + POW + "2"
OLD_CONSTANT = "an older value of a measured constant"
ROWS = [
    ("m", None, "m"),
    ("cm", "m", "cm"),
    ("mm", "m", "mm"),
    ("yd", "m", "yard"),
    ("ft", "m", "foot"),
    ("in", "m", "inch"),
    ("Mpc", "m", "megaparsec", "3E-7", "parsec from an older astronomical unit"),
    ("pc", "m", "parsec", "3E-7", "parsec from an older astronomical unit"),
    ("lyr", "m", "c tropicalyear", "1E-11", "light year of the tropical year, not the Julian one"),
    ("au", "m", "au", "3E-7", "astronomical unit before its 2012 definition"),
    ("km", "m", "km"),
    ("mi", "m", "mile"),
    ("nmi", "m", "nauticalmile"),
    ("miUS", "m", "surveymile"),
    ("chain", "m", "surveychain"),
    ("rd", "m", "66|4 surveyft"),
    ("fath", "m", "6 surveyft"),
    ("ftUS", "m", "surveyft"),
    ("mil", "m", "mil"),
    (MICRO, "m", "micron"),
    (RING, "m", "angstrom"),
    ("fermi", "m", "fermi"),
    (M2, None, "m^2"),
    ("cm" + POW + "2", M2, "cm^2"),
    ("b", M2, "barn"),
    ("yd" + POW + "2", M2, "yard^2"),
    ("ft" + POW + "2", M2, "foot^2"),
    ("in" + POW + "2", M2, "inch^2"),
    ("km" + POW + "2", M2, "km^2"),
    ("ha", M2, "hectare"),
    ("a", M2, "are"),
    ("mi" + POW + "2", M2, "mile^2"),
    ("miUS" + POW + "2", M2, "surveymile^2"),
    ("acre", M2, "USacre"),
    (M3, None, "m^3"),
    ("st", M3, "stere"),
    ("cm" + POW + "3", M3, "cm^3"),
    ("yd" + POW + "3", M3, "yard^3"),
    ("ft" + POW + "3", M3, "foot^3"),
    ("in" + POW + "3", M3, "inch^3"),
    ("l", M3, "liter"),
    ("galUK", M3, "brgallon", "1E-6", "UK gallon of 4.546092 l, before 1985"),
    ("galC", M3, "brgallon"),
    ("gal", M3, "usgallon"),
    ("qt", M3, "usquart"),
    ("pt", M3, "uspint"),
    ("ml", M3, "ml"),
    ("cu", M3, "uscup"),
    ("ozfl", M3, "usfloz"),
    ("ozUK", M3, "brfloz", "1E-6", "UK fluid ounce of the gallon before 1985"),
    ("tbsp", M3, "ustablespoon"),
    ("tsp", M3, "usteaspoon"),
    ("bbl", M3, "42 usgallon"),
    ("bu", M3, "usbushel", "1E-8", "bushel cut to 7 digits"),
    ("pk", M3, "uspeck", "1E-8", "peck cut to 8 digits"),
    ("fbm", M3, "boardfoot"),
    ("yr", "s", "tropicalyear"),
    ("d", "s", "day"),
    ("h", "s", "hour"),
    ("min", "s", "minute"),
    ("s", None, "s"),
    ("Hz", "1/s", "hertz"),
    ("m/s", None, "m/s"),
    ("cm/s", "m/s", "cm/s"),
    ("ft/s", "m/s", "foot/s"),
    ("kph", "m/s", "km/hour"),
    ("mph", "m/s", "mile/hour"),
    ("knot", "m/s", "knot"),
    ("c", "m/s", "c"),
    ("ga", "m/s" + POW + "2", "gravity"),
    ("kg", None, "kg"),
    ("g", "kg", "gram"),
    ("lb", "kg", "pound"),
    ("oz", "kg", "ounce"),
    ("slug", "kg", "slug"),
    ("lbt", "kg", "troypound"),
    ("ton", "kg", "shortton"),
    ("tonUK", "kg", "longton"),
    ("t", "kg", "tonne"),
    ("ozt", "kg", "troyounce"),
    ("ct", "kg", "metriccarat"),
    ("grain", "kg", "grain"),
    ("u", "kg", "atomicmassunit", "1E-6", OLD_CONSTANT),
    ("mol", None, "mol"),
    ("N", FORCE, "newton"),
    ("dyn", FORCE, "dyne"),
    ("gf", FORCE, "gram force"),
    ("kip", FORCE, "1000 lbf"),
    ("lbf", FORCE, "lbf"),
    ("pdl", FORCE, "poundal"),
    ("J", ENERGY, "joule"),
    ("erg", ENERGY, "erg"),
    ("kcal", ENERGY, "kilo calorie_IT"),
    ("cal", ENERGY, "calorie_IT"),
    ("Btu", ENERGY, "btu_IT"),
    ("ft*lbf", ENERGY, "foot lbf"),
    ("therm", ENERGY, "ECtherm"),
    ("MeV", ENERGY, "MeV", "1E-6", OLD_CONSTANT),
    ("eV", ENERGY, "eV", "1E-6", OLD_CONSTANT),
    ("W", POWER, "watt"),
    ("hp", POWER, "horsepower"),
    ("Pa", PRESSURE, "pascal"),
    ("atm", PRESSURE, "atm"),
    ("bar", PRESSURE, "bar"),
    ("psi", PRESSURE, "psi"),
    ("torr", PRESSURE, "torr"),
    ("mmHg", PRESSURE, "torr", "1E-11", "the millimetre of mercury taken as the torr"),
    ("inHg", PRESSURE, "25.4 torr", "1E-11", "the inch of mercury taken as 25.4 torr"),
    ("inH2O", PRESSURE, "inH2O", "2E-3", "inch of water at 60 degF, not at 4 degC"),
    (DEG + "C", "K", "degC"),
    (DEG + "F", "K", "degF"),
    ("K", None, "K"),
    (DEG + "R", "K", "degR"),
    ("V", "kg*m" + POW + "2/(A*s" + POW + "3)", "volt"),
    ("A", None, "A"),
    ("C", "A*s", "coulomb"),
    (OHM, "kg*m" + POW + "2/(A" + POW + "2*s" + POW + "3)", "ohm"),
    ("F", "A" + POW + "2*s" + POW + "4/(kg*m" + POW + "2)", "farad"),
    ("W", POWER, "watt"),
    ("Fdy", "A*s", "faraday", "3E-5", OLD_CONSTANT),
    ("H", "kg*m" + POW + "2/(A" + POW + "2*s" + POW + "2)", "henry"),
    ("mho", "A" + POW + "2*s" + POW + "3/(kg*m" + POW + "2)", "mho"),
    ("S", "A" + POW + "2*s" + POW + "3/(kg*m" + POW + "2)", "siemens"),
    ("T", "kg/(A*s" + POW + "2)", "tesla"),
    ("Wb", "kg*m" + POW + "2/(A*s" + POW + "2)", "weber"),
    (DEG, "r", "degree"),
    ("r", None, "radian"),
    ("grad", "r", "gon"),
    ("arcmin", "r", "arcminute"),
    ("arcs", "r", "arcsecond"),
    ("sr", None, "sr"),
    ("fc", ILLUM, "footcandle"),
    ("flam", LUM, "footlambert"),
    ("lx", ILLUM, "lux"),
    ("ph", ILLUM, "phot"),
    ("sb", LUM, "stilb"),
    ("lm", "cd*sr", "lumen"),
    ("cd", None, "cd"),
    ("lam", LUM, "lambert"),
    ("Gy", DOSE, "gray"),
    ("rad", DOSE, "1e-2 gray"),
    ("rem", DOSE, "rem"),
    ("Sv", DOSE, "sievert"),
    ("Bq", "1/s", "becquerel"),
    ("Ci", "1/s", "curie"),
    ("R", "A*s/kg", "roentgen"),
    ("P", "kg/(m*s)", "poise"),
    ("St", "m" + POW + "2/s", "stokes"),
    ("one", "1", "1"),
]


ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "units_answers.txt")
ASK = "--ask-units" in sys.argv[1:]
# (have, want) -> answer, in the order the questions were first asked
answers = {}


def read_answers():
    with open(ANSWERS, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            have, want, value = line.rstrip("\n").split("\t")
            answers[(have, want)] = value


def write_answers():
    with open(ANSWERS, "w", encoding="ascii", newline="\n") as f:
        f.write("# have\twant\tanswer of `units -1 -t --digits 15 have want`; "
                "written by tools/gen_unit_reference.py --ask-units\n")
        for (have, want), value in answers.items():
            f.write(f"{have}\t{want}\t{value}\n")


def units_value(have, want):
    """have expressed in want, as `units` prints it (15 digits)."""
    if not ASK:
        if (have, want) not in answers:
            sys.exit(f"units {have!r} {want!r}: no recorded answer; run with --ask-units")
        return answers[(have, want)]
    out = subprocess.run(["units", "-1", "-t", "--digits", "15", have, want],
                         capture_output=True, text=True)
    text = out.stdout.strip()
    try:
        float(text)
    except ValueError:
        sys.exit(f"units {have!r} {want!r}: {text or out.stderr.strip()}")
    answers.setdefault((have, want), text)
    return text


def units_text(calc):
    """A calculator unit text in the syntax of `units`."""
    t = calc.replace(POW, "^")
    # the radian is r here; in `units` r is not a unit
    out, i = [], 0
    while i < len(t):
        if t[i].isalpha():
            j = i
            while j < len(t) and t[j].isalnum():
                j += 1
            name = t[i:j]
            out.append({"r": "radian"}.get(name, name))
            i = j
        else:
            out.append(t[i])
            i += 1
    return "".join(out)


def default_tolerance(value):
    """A value `units` prints in 13 digits or fewer is exact, and so must the
    row be.  A longer one is rounded, and the table holds such factors to 12
    digits: allow half a unit of the 12th digit (and the reference's own
    rounding), so that a wrong digit still fails."""
    mantissa = value.lower().split("e")[0].replace("-", "").replace(".", "").strip("0")
    if len(mantissa) <= 13:
        return EXACT_TOL
    v = Decimal(value)
    half_unit = Decimal(5).scaleb(v.adjusted() - 12)
    tol = half_unit / abs(v) + Decimal("1E-14")
    return f"{tol:.2E}"


def esc(text):
    if text is None or text == "":
        return "-"
    return "".join(c if "!" <= c <= "~" and c != "\\" else f"\\x{ord(c):02x}" for c in text)


def factors():
    assert len(ROWS) == 149, len(ROWS)
    lines = ["# index name definition factor-from-units relative-tolerance; "
             "made by tools/gen_unit_reference.py"]
    for i, row in enumerate(ROWS):
        name, definition, expr = row[:3]
        base = units_text(definition) if definition else expr
        value = units_value(expr, base)
        tol = row[3] if len(row) > 3 else default_tolerance(value)
        lines.append(f"{i} {esc(name)} {esc(definition)} {value} {tol}")
    return lines


# ---- conversions ----------------------------------------------------------------
# (angle mode, target text, source text, number, expected): expected is a
# pair of `units` expressions (have, want) or an error code "E45"/"E46".
TEMPS = {DEG + "C": ("tempC({})", "tempC"), DEG + "F": ("tempF({})", "tempF"),
         "K": ("tempK({})", "tempK"), DEG + "R": ("tempR({})", "tempR")}
TEMP_NUMBERS = ["0", "100", "37.5", "1000", "-40", "-273.15"]


def conversion_cases():
    cases = []
    for target, (_, want) in TEMPS.items():
        for source, (have, _) in TEMPS.items():
            # `units` refuses temperatures below absolute zero
            for n in TEMP_NUMBERS if source in (DEG + "C", DEG + "F") else TEMP_NUMBERS[:4]:
                cases.append(("DEG", target, source, n, (have.format(n), want)))
    # a prefixed kelvin against the offset scales: kelvin by its factor first
    for n in ["1000", "273150"]:
        cases.append(("DEG", DEG + "C", "mK", n, (f"tempK({n} 1e-3)", "tempC")))
        cases.append(("DEG", DEG + "F", "mK", n, (f"tempK({n} 1e-3)", "tempF")))
        cases.append(("DEG", "mK", DEG + "C", n, (f"tempC({n})", "mK")))
        cases.append(("DEG", "mK", DEG + "F", n, (f"tempF({n})", "mK")))
    cases.append(("DEG", "kK", DEG + "C", "726.85", ("tempC(726.85)", "kK")))
    # angles: a plain number is an angle in the angle mode
    modes = {"DEG": "degree", "RAD": "radian", "GRAD": "gon"}
    for mode, unit in modes.items():
        cases.append((mode, "", DEG, "30", ("30 degree", unit)))
        cases.append((mode, "", "grad", "50", ("50 gon", unit)))
        cases.append((mode, "", "arcmin", "90", ("90 arcmin", unit)))
        cases.append((mode, "", "r", "2", ("2 radian", unit)))
        cases.append((mode, "r", "", "90", (f"90 {unit}", "radian")))
        cases.append((mode, DEG, "", "1", (f"1 {unit}", "degree")))
        cases.append((mode, "arcs", "", "1", (f"1 {unit}", "arcsec")))
        cases.append((mode, "grad", DEG, "45", ("45 degree", "gon")))
    # plain differences and compound units
    plain = [
        ("cm", "in", "1", ("inch", "cm")),
        ("km", "mi", "1", ("mile", "km")),
        ("m" + POW + "2", "acre", "1", ("USacre", "m^2")),
        ("l", "gal", "1", ("usgallon", "liter")),
        ("m/s", "kph", "36", ("36 km/hour", "m/s")),
        ("mph", "knot", "1", ("knot", "mile/hour")),
        ("kg*m" + POW + "2/s" + POW + "2", "ft*lbf", "1", ("foot lbf", "J")),
        ("J", "kW*h", "1", ("kW hour", "J")),
        ("Pa", "psi", "1", ("psi", "Pa")),
        ("1/s", "Hz", "50", ("50 Hz", "1/s")),
        ("kPa", "N/cm" + POW + "2", "1", ("N/cm^2", "kPa")),
        ("dam", "m", "25", ("25 m", "dam")),
        ("da", "m" + POW + "2", "1", ("m^2", "deciare")),
        (DEG + "R", "K", "10", ("10 K", "degR")),
        ("K", DEG + "R", "10", ("10 degR", "K")),
        ("s" + POW + "-1", "Bq", "3", ("3 Bq", "1/s")),
        ("cd/m" + POW + "2", "lam", "1", ("lambert", "cd/m^2")),
        ("", "one", "7", ("7", "1")),
        ("", "m/cm", "1", ("m/cm", "1")),
    ]
    cases += [("DEG",) + c for c in plain]
    errors = [
        ("s", "m", "1", "E45"),
        ("m", "", "1", "E45"),
        ("", "m", "1", "E45"),
        ("K", "m", "1", "E45"),
        (DEG + "C", "s", "1", "E45"),
        ("m" + POW + "2", "m", "1", "E45"),
        ("r", "sr", "1", "E45"),
        ("m", "xyz", "1", "E46"),
        ("xyz", "m", "1", "E46"),
        ("m", "kMm", "1", "E46"),
        ("m", "m*", "1", "E46"),
        ("m", "2*m", "1", "E46"),
        ("m", "m" + POW + "99999999999", "1", "E46"),
    ]
    cases += [("DEG",) + c for c in errors]
    return cases


def conversions():
    lines = ["# mode target source number expected (from units, 15 digits, or an error); "
             "made by tools/gen_unit_reference.py"]
    for mode, target, source, n, expected in conversion_cases():
        if isinstance(expected, tuple):
            value = units_value(*expected)
        else:
            value = expected
        lines.append(f"{mode} {esc(target)} {esc(source)} {n} {value}")
    return lines


def main():
    if not ASK:
        read_answers()
    for path, lines in (("tests/data/unit_factors.txt", factors()),
                        ("tests/data/unit_conversions.txt", conversions())):
        with open(path, "w", encoding="latin-1", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    if ASK:
        write_answers()


if __name__ == "__main__":
    main()
