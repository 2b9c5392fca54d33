#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// The series resistance of a cell from simulated operating points, after a light JV-curve.
//
// The Rs-curve: by the double-light method (DLM) at internal voltages between the maximum power
// point and open circuit, plus a refined value at the MPP. At 1.005 suns the photocurrent is
// larger by dJ = 0.005 Jsc; the brighter cell carries the one-sun current minus dJ at a terminal
// voltage lower by Rs dJ.
ErrorClass SolveRsCurve(DomainClass& domain);
// Rs at the MPP by three methods: the DLM, the light JV-curve against a suns-Voc point and the
// light JV-curve against the dark JV-curve.
ErrorClass SolveRsMPP(DomainClass& domain);
