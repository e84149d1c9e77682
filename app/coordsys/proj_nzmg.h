#pragma once
// Complex arithmetic of the New Zealand map grid formulas.

struct Complex {
    double re, im;
};

Complex* ComplexMake(Complex* out, double re, double im);
Complex* ComplexScale(Complex* out, const Complex* z, double k);
Complex* ComplexAdd(Complex* out, const Complex* z, const Complex* w);
Complex* ComplexMul(Complex* out, const Complex* z, const Complex* w);
// Scaled division; a divisor of (0, 0) gives (0, 0).
Complex* ComplexDiv(Complex* out, const Complex* z, const Complex* w);
double ComplexAbs(const Complex* z);
