#pragma once

#include <vector>

class DomainClass;

// Orders the rows of the domain's JV curve by ascending terminal voltage: one permutation, found
// from the terminal voltages, is applied to the terminal voltages and to every vector recorded
// with them (terminal and internal current densities, internal voltages, terminal and cell
// currents, average excess densities and recombination rates, and the luminescence intensities
// when luminescence is computed), so that each row still describes one solved point. Points of
// equal terminal voltage keep their recording order. A vector whose length differs from the
// terminal voltages' is left as it is rather than read past its end. No result, no failure.
void SortJVCurves(DomainClass& domain);

// The same on plain vectors: sorts `keys` ascending (stable) and reorders every column of the
// keys' length by the same permutation; other columns are left alone.
void SortRowsByKey(std::vector<double>& keys, const std::vector<std::vector<double>*>& columns);
