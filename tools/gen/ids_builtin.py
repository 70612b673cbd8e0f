#!/usr/bin/env python3
"""Generates src/steel/IdsBuiltin.cpp: the built-in thermophysical property
text of the default steel (low-carbon steel 1.0012, C 0.045 wt%).

The table is built from a small physical model of the steel, anchored on six
reference rows whose values are fixed:

  * liquid: heat capacity linear in temperature, constant conductivity,
    density linear in temperature, Arrhenius viscosity;
  * solidification range: solid fraction fs = a*th + (1-a)*(1-(1-th)^3.5)
    (th = (TL-T)/(TL-TS)), latent heat released with fs, sensible heat
    capacity, conductivity and specific volume mixed by fs;
  * solid: apparent heat capacity with the peaks of the delta-ferrite /
    austenite transformation, the Curie point with the austenite / ferrite
    transformation and the pearlite reaction; linear expansion coefficient
    with the volume changes of the same transformations, integrated to the
    density; conductivity of ferrite falling with temperature, of austenite
    rising.

Between two reference rows one free parameter of each curve is solved so
that the integrals (enthalpy, density) meet the next reference row exactly.
Contraction is the linear shrinkage from the liquidus density,
((rho/rho_L)^(1/3) - 1) * 100 %, and the expansion coefficient of a row is
taken over the interval to the next hotter row (0 for the hottest row).

Run:  python3 tools/gen/ids_builtin.py > src/steel/IdsBuiltin.cpp
"""

import math
import sys

TL, TS = 1532.08, 1504.55

# Reference rows: T -> (H J/g, C J/gK, K W/mK, D kg/m3, Cont %, Alfa 1e-6/K, V mPas, event)
REF = {
    1600.00: (1348.17, 0.8417, 34.992, 6972.65, 0.0000, 0.00, 4.963e+00, "*"),
    1532.08: (1291.85, 0.8165, 34.992, 7029.22, 0.0000, 39.56, 5.651e+00, "LIQ_fer+"),
    1504.55: (1029.65, 0.7371, 34.122, 7289.77, 1.2206, 60.30, 5.685e+00, "SOL"),
    1000.00: (673.33, 0.6226, 29.568, 7586.33, 2.5750, 22.22, 5.900e+18, "endH"),
    721.63: (453.80, 0.8820, 34.019, 7648.79, 2.8557, 2.88, 5.900e+18, "pea+"),
    25.00: (-0.53, 0.4463, 73.909, 7863.00, 3.8071, 12.73, 5.900e+18, "endL"),
}
EVENTS = {
    1532.08: "LIQ_fer+", 1522.86: "zst", 1504.55: "SOL", 1454.00: "s50",
    1447.10: "aus+", 1382.80: "fer-", 1360.00: "MnS", 1000.00: "endH",
    900.00: "Ae3", 850.90: "prf+", 764.00: "cur", 721.63: "pea+",
    687.13: "pea-", 25.00: "endL",
}
RHO_L = REF[TL][3]

# ---------------------------------------------------------------- grid


def grid():
    ts = [1600.0 - 10.0 * i for i in range(7)]  # 1600 .. 1540
    ts.append(TL)
    n_mushy = 70
    step = (TL - TS) / (n_mushy + 1)
    mushy = [round(TL - j * step, 2) for j in range(1, n_mushy + 1)]
    mushy.append(1522.86)
    ts += sorted(mushy, reverse=True)
    ts.append(TS)
    solid = [1500.0 - 5.0 * i for i in range(295)]  # 1500 .. 30
    for t in EVENTS:
        if t < TS and t not in solid:
            solid.append(t)
    ts += sorted(solid, reverse=True)
    return ts


# ---------------------------------------------------------------- helpers


def integrate(f, a, b, n=4000):
    """Composite Simpson rule; a > b gives the negative."""
    if a == b:
        return 0.0
    h = (b - a) / n
    s = f(a) + f(b)
    for i in range(1, n):
        s += f(a + i * h) * (4 if i % 2 else 2)
    return s * h / 3.0


def lin(ta, tb, ya, yb, t):
    return ya + (yb - ya) * (t - ta) / (tb - ta)


def sin2(t, a, b):
    """sin^2 bump on [a, b], zero outside, unit integral."""
    if t <= a or t >= b:
        return 0.0
    return math.sin(math.pi * (t - a) / (b - a)) ** 2 / ((b - a) / 2.0)


def curie(t):
    """Peak of the Curie point with the austenite/ferrite transformation:
    rises from pea+ to the Curie temperature, falls to Ae3; unit integral."""
    a, c, b = 721.63, 764.0, 900.0
    w = (c - a) / 2.0 + (b - c) / 2.0
    if a < t <= c:
        return math.sin(0.5 * math.pi * (t - a) / (c - a)) ** 2 / w
    if c < t < b:
        return math.cos(0.5 * math.pi * (t - c) / (b - c)) ** 2 / w
    return 0.0


def ref(t, k):
    return REF[t][k]


# ---------------------------------------------------------------- heat capacity (J/gK) and enthalpy (J/g)

# ferrite + pearlite, 25 .. 721.63: convex rise towards the Curie point plus the pearlite reaction
Q_PEARLITE = 3.0
cpA0, cpA1 = ref(25.0, 1), ref(721.63, 1)
WA = 721.63 - 25.0
dHA = ref(721.63, 0) - ref(25.0, 0)
lamA = ((cpA1 - cpA0) * WA / 2 + cpA0 * WA + Q_PEARLITE - dHA) / ((cpA1 - cpA0) * WA * (0.5 - 0.2))


def cp_A(t):
    x = (t - 25.0) / WA
    return cpA0 + (cpA1 - cpA0) * ((1 - lamA) * x + lamA * x ** 4) + Q_PEARLITE * sin2(t, 687.13, 721.63)


# 721.63 .. 1000: Curie peak and austenite -> ferrite heat
dHB = ref(1000.0, 0) - ref(721.63, 0)
sB = dHB - integrate(lambda t: lin(721.63, 1000.0, ref(721.63, 1), ref(1000.0, 1), t), 721.63, 1000.0)


def cp_B(t):
    return lin(721.63, 1000.0, ref(721.63, 1), ref(1000.0, 1), t) + sB * curie(t)


# 1000 .. solidus: delta-ferrite -> austenite heat between aus+ and fer-
dHC = ref(TS, 0) - ref(1000.0, 0)
sC = dHC - integrate(lambda t: lin(1000.0, TS, ref(1000.0, 1), ref(TS, 1), t), 1000.0, TS)


def cp_C(t):
    return lin(1000.0, TS, ref(1000.0, 1), ref(TS, 1), t) + sC * sin2(t, 1382.8, 1447.1)


# liquid
dHL = ref(1600.0, 0) - ref(TL, 0)
sL = dHL - integrate(lambda t: lin(TL, 1600.0, ref(TL, 1), ref(1600.0, 1), t), TL, 1600.0)


def cp_L(t):
    return lin(TL, 1600.0, ref(TL, 1), ref(1600.0, 1), t) + sL * math.sin(math.pi * (t - TL) / (1600.0 - TL)) * math.pi / (2 * (1600.0 - TL))


# solidification range
P_FS = 3.5
A_FS = [0.08]  # solved below from the expansion coefficient at the solidus


def fs(t):
    th = (TL - t) / (TL - TS)
    a = A_FS[0]
    return a * th + (1 - a) * (1 - (1 - th) ** P_FS)


def cp_M(t):
    return ref(TS, 1) + (ref(TL, 1) - ref(TS, 1)) * (1 - fs(t))


def latent():
    return ref(TL, 0) - ref(TS, 0) - integrate(cp_M, TS, TL)


def enthalpy(t):
    if t >= TL:
        return ref(TL, 0) + integrate(cp_L, TL, t)
    if t > TS:
        return ref(TS, 0) + integrate(cp_M, TS, t) + latent() * (1 - fs(t))
    if t >= 1000.0:
        return ref(1000.0, 0) + integrate(cp_C, 1000.0, t)
    if t >= 721.63:
        return ref(721.63, 0) + integrate(cp_B, 721.63, t)
    return ref(25.0, 0) + integrate(cp_A, 25.0, t)


def capacity(t):
    if t >= TL:
        return cp_L(t)
    if t > TS:
        return cp_M(t)
    if t >= 1000.0:
        return cp_C(t)
    if t >= 721.63:
        return cp_B(t)
    return cp_A(t)


# ---------------------------------------------------------------- expansion (1/K) and density (kg/m3)


def third_ln(a, b):
    return math.log(a / b) / 3.0


ALPHA_DELTA = 24.0e-6  # delta ferrite at the solidus
# 1000 .. solidus: austenite / delta ferrite plus the delta -> austenite contraction
needC = third_ln(ref(1000.0, 3), ref(TS, 3))
EC = needC - integrate(lambda t: lin(1000.0, TS, 22.22e-6, ALPHA_DELTA, t), 1000.0, TS)


def alpha_C(t):
    return lin(1000.0, TS, 22.22e-6, ALPHA_DELTA, t) + EC * sin2(t, 1382.8, 1447.1)


# 721.63 .. 1000: austenite, then the austenite -> ferrite expansion
needB = third_ln(ref(721.63, 3), ref(1000.0, 3))
EB = integrate(lambda t: lin(721.63, 1000.0, 2.88e-6, 22.22e-6, t), 721.63, 1000.0) - needB


def alpha_B(t):
    return lin(721.63, 1000.0, 2.88e-6, 22.22e-6, t) - EB * sin2(t, 721.63, 900.0)


# 25 .. 721.63: ferrite, the pearlite reaction expands slightly
E_PEARLITE = 5.0e-5
needA = third_ln(ref(25.0, 3), ref(721.63, 3))
alphaA1 = 2 * (needA + E_PEARLITE) / WA - 12.73e-6


def alpha_A(t):
    return lin(25.0, 721.63, 12.73e-6, alphaA1, t) - E_PEARLITE * sin2(t, 687.13, 721.63)


K_LIQ = (ref(TL, 3) - ref(1600.0, 3)) / (1600.0 - TL)


def rho_liquid(t):
    return ref(TL, 3) + K_LIQ * (TL - t)


def rho_delta(t):
    return ref(TS, 3) * math.exp(-3 * ALPHA_DELTA * (t - TS))


def rho_mushy(t):
    f = fs(t)
    return 1.0 / (f / rho_delta(t) + (1 - f) / rho_liquid(t))


def density(t):
    if t >= TL:
        return rho_liquid(t)
    if t > TS:
        return rho_mushy(t)
    if t >= 1000.0:
        return ref(TS, 3) * math.exp(3 * integrate(alpha_C, t, TS, 2000))
    if t >= 721.63:
        return ref(1000.0, 3) * math.exp(3 * integrate(alpha_B, t, 1000.0, 2000))
    return ref(721.63, 3) * math.exp(3 * integrate(alpha_A, t, 721.63, 2000))


# ---------------------------------------------------------------- conductivity (W/mK), viscosity (mPas)

TAU_K = 500.0
_e = math.exp(-WA / TAU_K)
K_INF = (ref(721.63, 2) - ref(25.0, 2) * _e) / (1 - _e)


def k_ferrite(t):
    return K_INF + (ref(25.0, 2) - K_INF) * math.exp(-(t - 25.0) / TAU_K)


def k_austenite(t):
    return lin(1000.0, TS, ref(1000.0, 2), ref(TS, 2), t)


def conductivity(t):
    if t >= TL:
        return ref(TL, 2)
    if t > TS:
        return ref(TS, 2) + (ref(TL, 2) - ref(TS, 2)) * (1 - fs(t))
    if t >= 900.0:
        return k_austenite(t)
    if t >= 721.63:
        w = math.sin(0.5 * math.pi * (t - 721.63) / (900.0 - 721.63)) ** 2
        return w * k_austenite(t) + (1 - w) * k_ferrite(t)
    return k_ferrite(t)


E_VISC = math.log(ref(TL, 6) / ref(1600.0, 6)) / (1 / (TL + 273.15) - 1 / (1600.0 + 273.15))


def viscosity(t):
    if t >= TL:
        return ref(TL, 6) * math.exp(E_VISC * (1 / (t + 273.15) - 1 / (TL + 273.15)))
    if t >= TS:
        return lin(TL, TS, ref(TL, 6), ref(TS, 6), t)
    return 5.9e18


# ---------------------------------------------------------------- table


def solve_fs(ts):
    """Chooses the linear share of the solid fraction so that the expansion
    coefficient over the last interval above the solidus is the reference."""
    t_hot = ts[ts.index(TS) - 1]
    target = ref(TS, 5) * 1e-6

    def alfa(a):
        A_FS[0] = a
        return third_ln(ref(TS, 3), rho_mushy(t_hot)) / (t_hot - TS)

    lo, hi = 0.0, 1.0
    assert (alfa(lo) - target) * (alfa(hi) - target) < 0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if (alfa(lo) - target) * (alfa(mid) - target) <= 0:
            hi = mid
        else:
            lo = mid
    A_FS[0] = 0.5 * (lo + hi)


def build():
    ts = grid()
    assert len(ts) == 383, len(ts)
    assert all(a > b for a, b in zip(ts, ts[1:]))
    solve_fs(ts)
    rho = [density(t) for t in ts]
    # the hotter neighbour of a reference row carries its expansion coefficient
    for i, t in enumerate(ts):
        if t in REF and i > 0:
            rho[i - 1] = ref(t, 3) * math.exp(-3 * ref(t, 5) * 1e-6 * (ts[i - 1] - t))
            rho[i] = ref(t, 3)
    rows = []
    for i, t in enumerate(ts):
        if t in REF:
            h, c, k, d, cont, alfa, v, ev = REF[t]
        else:
            h = enthalpy(t)
            c = capacity(t)
            k = conductivity(t)
            d = rho[i]
            cont = 0.0 if t >= TL else ((d / RHO_L) ** (1 / 3) - 1) * 100
            alfa = 0.0 if i == 0 else third_ln(rho[i], rho[i - 1]) / (ts[i - 1] - t) * 1e6
            v = viscosity(t)
            ev = EVENTS.get(t, "*")
        rows.append((t, h, c, k, d, cont, alfa, v, ev))
    check(rows)
    return rows


def fmt(row):
    t, h, c, k, d, cont, alfa, v, ev = row
    alfa_txt = "%9.2fe-06" % alfa
    return "%7.2f%9.2f%8.4f%8.3f%9.2f%9.4f%13s%11.3e  %s" % (t, h, c, k, d, cont, alfa_txt, v, ev)


def check(rows):
    texts = [fmt(r) for r in rows]
    for r, txt in zip(rows, texts):
        if r[0] in REF:
            h, c, k, d, cont, alfa, v, ev = REF[r[0]]
            assert txt == fmt((r[0], h, c, k, d, cont, alfa, v, ev))
    # the reference contraction follows from the reference density
    for t, vals in REF.items():
        if t < TL:
            assert abs(((vals[3] / RHO_L) ** (1 / 3) - 1) * 100 - vals[4]) < 6e-5, t
    hs = [float(x.split()[1]) for x in texts]
    assert all(a > b for a, b in zip(hs, hs[1:])), "enthalpy must fall with temperature"
    for x in texts:
        f = x.split()
        assert float(f[2]) > 0.3 and float(f[3]) > 20 and 6900 < float(f[4]) < 7900
    liq = [float(x.split()[1]) for x in texts if float(x.split()[0]) in (TL, TS)]
    assert abs(liq[0] - liq[1] - 262.2) < 1e-6


HEADER = [
    "# THERMOPHYSICAL PROPERTIES for <10012>.RUN",
    "#",
    "# Low-alloyed steel : Cr = 0.0210 wt%",
]
for sym, val in (("Ni", 0.021), ("Mn", 0.23), ("Mo", 0.001), ("Si", 0.016), ("Nb", 0.003), ("Ti", 0.006),
                 ("Cu", 0.021), ("V ", 0.008), ("Al", 0.045), ("P ", 0.011), ("C ", 0.045), ("S ", 0.013)):
    HEADER.append("#                     %s = %.4f wt%%" % (sym, val))
HEADER += [
    "#",
    "#  T(C)   H(J/g) C(J/gK) K(W/Km) D(kg/m3)  Cont(%)    Alfa(1/K)    V(mPas)  Event",
]


def main():
    rows = build()
    lines = HEADER + [fmt(r) for r in rows]
    assert len(HEADER) == 17 and len(lines) == 400
    out = sys.stdout
    out.write("// Generated by tools/gen/ids_builtin.py; edit the generator, not this file.\n")
    out.write("//\n// The built-in property text of the default steel 1.0012 (low-carbon steel,\n")
    out.write("// C 0.045 wt%): 17 header lines, then 383 rows from 1600 degC down to 25 degC.\n")
    out.write('#include "steel/IdsBuiltin.h"\n\n#include <string>\n\nnamespace sm {\n\nnamespace {\n\n')
    out.write("// The first line holds the steel number and is written by the functions below.\n")
    out.write("const char* const kIdsLines[] = {\n")
    for line in lines[1:]:
        out.write('    "%s",\n' % line)
    out.write("};\n\n")
    out.write("std::string Join(const char* firstLine) {\n")
    out.write("  std::string text = firstLine;\n  text += \"\\r\\n\";\n")
    out.write("  for (const char* line : kIdsLines) {\n    text += line;\n    text += \"\\r\\n\";\n  }\n")
    out.write("  return text;\n}\n\n}  // namespace\n\n")
    out.write("std::string_view IdsBuiltinText() {\n")
    out.write('  static const std::string text = Join("%s");\n  return text;\n}\n\n' % lines[0])
    out.write("std::string_view IdsBuiltinText1012() {\n")
    out.write('  static const std::string text = Join("%s");\n  return text;\n}\n\n'
              % lines[0].replace("<10012>", "<1012>"))
    out.write("}  // namespace sm\n")


if __name__ == "__main__":
    main()
