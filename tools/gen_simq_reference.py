#!/usr/bin/env python3
"""Reference solution of the equations that the SIMQ tests type in.

Prints the C++ table of tests/matrix/test_simq.cpp (kSolution): the solution
X of A X = B by mpmath at 50 digits printed to 34 (decimal build) and by
numpy.linalg.solve in doubles (binary build).  Run with /usr/bin/python3
(Debian's numpy and mpmath) and paste the output over the table.
"""
import mpmath
import numpy

A = [["4", "-2", "1.5"], ["3", "6", "-4"], ["2", "1", "8"]]
B = ["12", "-25", "32.5"]


def main():
    mpmath.mp.dps = 50
    x = mpmath.lu_solve(mpmath.matrix([[mpmath.mpf(c) for c in r] for r in A]),
                        mpmath.matrix([mpmath.mpf(c) for c in B]))
    xb = numpy.linalg.solve(numpy.array([[float(c) for c in r] for r in A]),
                            numpy.array([float(c) for c in B]))
    print("// written by tools/gen_simq_reference.py")
    print("const Solved kSolution[] = {")
    for i in range(len(B)):
        print('    {"%s", "%s"},' % (mpmath.nstr(x[i], 34, min_fixed=1, max_fixed=0),
                                    repr(float(xb[i]))))
    print("};")


if __name__ == "__main__":
    main()
