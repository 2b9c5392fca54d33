// kelvor3-banded-reference <matrix file> [seconds]
//
// The direct-solve yardstick of bench/solver-bench.sh. A 1-D Jacobian is a band matrix once its
// unknowns are numbered node by node, and LAPACK's banded LU (dgbsv) solves it in O(n kl (kl+ku))
// operations: no iterative linear solver on that matrix can do much better, so the time of one
// Newton iteration of the simulator over the time of one dgbsv says how much the nonlinear solver
// spends beyond the unavoidable.
//
// Reads the last matrix of a PETSc binary file (the simulator's "-ksp_view_mat binary:FILE" writes
// there the matrices of the latest nonlinear solve, one per linear solve), keeps the ordering of
// the smaller band (the file's own order or PETSc's reverse Cuthill-McKee), copies it into LAPACK
// band storage and times LAPACKE_dgbsv, factorisation and solve, on a fresh copy each time, until
// `seconds` (default 0.5) of solving have passed and at least 5 solves were made. Prints one line:
//
//   rows=1248 nonzeros=9554 matrices=5 ordering=natural kl=5 ku=5 repetitions=21000 ms=0.0231
//   residual=3.1e-16
//
// with ms the median time of one dgbsv and residual |A x - b| / |b| of the solve of A x = A 1 (a
// wrong band copy shows there). Exits with status 1 and a message on standard error when the file
// cannot be read or the factorisation fails.

#include <lapacke.h>
#include <petscmat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/BlasThreads.h"
#include "core/ErrorClass.h"
#include "core/PetscCheck.h"
#include "core/PetscOwners.h"

namespace {

using OwnedViewer = PetscOwner<PetscViewer, PetscViewerDestroy>;

constexpr int kMinimumRepetitions = 5;

// The matrix in the chosen ordering as LAPACK's column-major band storage: entry (i, j) at
// band[(kl + ku + i - j) + j * ldab], with kl rows of room above for the fill of the pivoting.
struct BandMatrix {
  int n = 0;
  int kl = 0;
  int ku = 0;
  int ldab = 0;
  std::vector<double> entries;
  std::vector<double> rhs;  // A times a vector of ones
};

std::int32_t BigEndian32(const unsigned char* bytes) {
  const std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                              (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  return static_cast<std::int32_t>(value);
}

// The number of matrices in a PETSc binary file, from their headers (class id, rows, columns,
// nonzeros, then the row lengths, the column indices and the values): MatLoad cannot tell the
// end of the file without failing on it.
ErrorClass CountMatrices(const std::string& path, int& count) {
  ErrorClass status;
  count = 0;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    status.AddError("cannot open " + path);
    return status;
  }
  const std::streamoff size = in.tellg();
  in.seekg(0);
  constexpr std::int32_t kMatrixClassId = 1211216;  // MAT_FILE_CLASSID
  const std::streamoff indexBytes = static_cast<std::streamoff>(sizeof(PetscInt));
  const std::streamoff valueBytes = static_cast<std::streamoff>(sizeof(PetscScalar));
  std::streamoff offset = 0;
  while (offset < size) {
    unsigned char header[16];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) || BigEndian32(header) != kMatrixClassId) {
      status.AddError(path + ": matrix " + std::to_string(count + 1) + " has no PETSc matrix header");
      return status;
    }
    const std::streamoff rows = BigEndian32(header + 4);
    const std::streamoff nonzeros = BigEndian32(header + 12);
    offset +=
        static_cast<std::streamoff>(sizeof header) + rows * indexBytes + nonzeros * (indexBytes + valueBytes);
    if (rows < 0 || nonzeros < 0 || offset > size) {
      status.AddError(path + ": matrix " + std::to_string(count + 1) + " is cut short");
      return status;
    }
    in.seekg(offset);
    ++count;
  }
  if (count == 0) status.AddError(path + " holds no matrix");
  return status;
}

ErrorClass LoadLastMatrix(const std::string& path, int count, OwnedMat& matrix) {
  ErrorClass status;
  OwnedViewer viewer;
  if (KELVOR_PETSC_FAILED(PetscViewerBinaryOpen(PETSC_COMM_SELF, path.c_str(), FILE_MODE_READ, viewer.Out()),
                          status)) {
    return status;
  }
  for (int k = 0; k < count; ++k) {
    if (KELVOR_PETSC_FAILED(MatCreate(PETSC_COMM_SELF, matrix.Out()), status) ||
        KELVOR_PETSC_FAILED(MatSetType(matrix, MATSEQAIJ), status) ||
        KELVOR_PETSC_FAILED(MatLoad(matrix, viewer), status)) {
      return status;
    }
  }
  return status;
}

// The position of every row in the ordering `permutation` (permutation[k] is the row placed at
// k), and the lower and upper bandwidths of the symmetrically permuted matrix.
ErrorClass Bandwidths(Mat matrix, IS permutation, std::vector<PetscInt>& position, int& kl, int& ku) {
  ErrorClass status;
  PetscInt n = 0;
  if (KELVOR_PETSC_FAILED(MatGetSize(matrix, &n, nullptr), status)) return status;
  const PetscInt* order = nullptr;
  if (KELVOR_PETSC_FAILED(ISGetIndices(permutation, &order), status)) return status;
  position.assign(static_cast<std::size_t>(n), 0);
  for (PetscInt k = 0; k < n; ++k) position[static_cast<std::size_t>(order[k])] = k;
  if (KELVOR_PETSC_FAILED(ISRestoreIndices(permutation, &order), status)) return status;
  kl = 0;
  ku = 0;
  for (PetscInt row = 0; row < n; ++row) {
    PetscInt entries = 0;
    const PetscInt* columns = nullptr;
    if (KELVOR_PETSC_FAILED(MatGetRow(matrix, row, &entries, &columns, nullptr), status)) return status;
    const PetscInt i = position[static_cast<std::size_t>(row)];
    for (PetscInt e = 0; e < entries; ++e) {
      const PetscInt j = position[static_cast<std::size_t>(columns[e])];
      kl = std::max(kl, static_cast<int>(i - j));
      ku = std::max(ku, static_cast<int>(j - i));
    }
    if (KELVOR_PETSC_FAILED(MatRestoreRow(matrix, row, &entries, &columns, nullptr), status)) return status;
  }
  return status;
}

ErrorClass FillBand(Mat matrix, const std::vector<PetscInt>& position, BandMatrix& band) {
  ErrorClass status;
  band.ldab = 2 * band.kl + band.ku + 1;
  band.entries.assign(static_cast<std::size_t>(band.ldab) * static_cast<std::size_t>(band.n), 0.0);
  band.rhs.assign(static_cast<std::size_t>(band.n), 0.0);
  for (PetscInt row = 0; row < band.n; ++row) {
    PetscInt entries = 0;
    const PetscInt* columns = nullptr;
    const PetscScalar* values = nullptr;
    if (KELVOR_PETSC_FAILED(MatGetRow(matrix, row, &entries, &columns, &values), status)) return status;
    const PetscInt i = position[static_cast<std::size_t>(row)];
    for (PetscInt e = 0; e < entries; ++e) {
      const PetscInt j = position[static_cast<std::size_t>(columns[e])];
      const std::size_t slot =
          static_cast<std::size_t>(band.kl + band.ku + i - j) + static_cast<std::size_t>(j * band.ldab);
      band.entries[slot] += values[e];
      band.rhs[static_cast<std::size_t>(i)] += values[e];
    }
    if (KELVOR_PETSC_FAILED(MatRestoreRow(matrix, row, &entries, &columns, &values), status)) return status;
  }
  return status;
}

// Chooses the ordering whose band costs dgbsv less, n kl (kl + ku) operations up to a constant.
ErrorClass BuildBand(Mat matrix, BandMatrix& band, std::string& orderingName) {
  ErrorClass status;
  PetscInt n = 0;
  if (KELVOR_PETSC_FAILED(MatGetSize(matrix, &n, nullptr), status)) return status;
  band.n = static_cast<int>(n);
  std::vector<PetscInt> bestPosition;
  double bestCost = 0.0;
  for (const char* ordering : {MATORDERINGNATURAL, MATORDERINGRCM}) {
    OwnedIS rows;
    OwnedIS columns;
    if (KELVOR_PETSC_FAILED(MatGetOrdering(matrix, ordering, rows.Out(), columns.Out()), status))
      return status;
    std::vector<PetscInt> position;
    int kl = 0;
    int ku = 0;
    status.Merge(Bandwidths(matrix, rows, position, kl, ku));
    if (status.hasErrors) return status;
    const double cost = static_cast<double>(kl + 1) * static_cast<double>(kl + ku + 1);
    if (bestPosition.empty() || cost < bestCost) {
      bestCost = cost;
      bestPosition = position;
      band.kl = kl;
      band.ku = ku;
      orderingName = ordering;
    }
  }
  status.Merge(FillBand(matrix, bestPosition, band));
  return status;
}

// |A x - b| / |b| in the 2-norm, with A from the unfactored band.
double RelativeResidual(const BandMatrix& band, const std::vector<double>& x) {
  std::vector<double> residual(band.rhs);
  for (int j = 0; j < band.n; ++j) {
    const int first = std::max(0, j - band.ku);
    const int last = std::min(band.n - 1, j + band.kl);
    for (int i = first; i <= last; ++i) {
      const std::size_t slot = static_cast<std::size_t>(band.kl + band.ku + i - j) +
                               static_cast<std::size_t>(j) * static_cast<std::size_t>(band.ldab);
      residual[static_cast<std::size_t>(i)] -= band.entries[slot] * x[static_cast<std::size_t>(j)];
    }
  }
  double top = 0.0;
  double bottom = 0.0;
  for (std::size_t i = 0; i < residual.size(); ++i) {
    top += residual[i] * residual[i];
    bottom += band.rhs[i] * band.rhs[i];
  }
  return bottom > 0.0 ? std::sqrt(top / bottom) : std::sqrt(top);
}

// Times dgbsv on a fresh copy of the band each time; the copies stay outside the clock.
ErrorClass TimeBandedSolve(const BandMatrix& band, double seconds, int& repetitions, double& medianMs,
                           double& residual) {
  ErrorClass status;
  std::vector<double> work(band.entries.size());
  std::vector<double> x(band.rhs.size());
  std::vector<lapack_int> pivots(static_cast<std::size_t>(band.n));
  std::vector<double> times;
  double total = 0.0;
  while (total < seconds || static_cast<int>(times.size()) < kMinimumRepetitions) {
    std::copy(band.entries.begin(), band.entries.end(), work.begin());
    std::copy(band.rhs.begin(), band.rhs.end(), x.begin());
    const auto start = std::chrono::steady_clock::now();
    const lapack_int info = LAPACKE_dgbsv(LAPACK_COL_MAJOR, band.n, band.kl, band.ku, 1, work.data(),
                                          band.ldab, pivots.data(), x.data(), band.n);
    const auto end = std::chrono::steady_clock::now();
    if (info != 0) {
      status.AddError("LAPACKE_dgbsv failed with info " + std::to_string(info) +
                      (info > 0 ? " (an exactly singular pivot)" : " (an invalid argument)"));
      return status;
    }
    const double elapsed = std::chrono::duration<double>(end - start).count();
    times.push_back(elapsed);
    total += elapsed;
  }
  repetitions = static_cast<int>(times.size());
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  medianMs = 1000.0 * times[times.size() / 2];
  residual = RelativeResidual(band, x);
  return status;
}

int Fail(const ErrorClass& status) {
  for (const std::string& error : status.errors) std::cerr << "kelvor3-banded-reference: " << error << '\n';
  return 1;
}

ErrorClass Run(const std::string& path, double seconds) {
  ErrorClass status;
  int count = 0;
  status.Merge(CountMatrices(path, count));
  if (status.hasErrors) return status;
  OwnedMat matrix;
  status.Merge(LoadLastMatrix(path, count, matrix));
  if (status.hasErrors) return status;
  PetscInt rows = 0;
  PetscInt columns = 0;
  MatInfo info;
  if (KELVOR_PETSC_FAILED(MatGetSize(matrix, &rows, &columns), status) ||
      KELVOR_PETSC_FAILED(MatGetInfo(matrix, MAT_LOCAL, &info), status)) {
    return status;
  }
  if (rows != columns || rows == 0) {
    status.AddError(path + ": the last matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
                    ", not a square Jacobian");
    return status;
  }
  BandMatrix band;
  std::string ordering;
  status.Merge(BuildBand(matrix, band, ordering));
  if (status.hasErrors) return status;
  int repetitions = 0;
  double medianMs = 0.0;
  double residual = 0.0;
  status.Merge(TimeBandedSolve(band, seconds, repetitions, medianMs, residual));
  if (status.hasErrors) return status;
  std::printf(
      "rows=%d nonzeros=%.0f matrices=%d ordering=%s kl=%d ku=%d repetitions=%d ms=%.4g residual=%.2g\n",
      static_cast<int>(rows), info.nz_used, count, ordering.c_str(), band.kl, band.ku, repetitions, medianMs,
      residual);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kelvor3-banded-reference <PETSc binary matrix file> [seconds]\n";
    return 2;
  }
  const std::string path = argv[1];
  double seconds = 0.5;
  if (argc == 3) {
    char* end = nullptr;
    seconds = std::strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(seconds > 0.0)) {
      std::cerr << "kelvor3-banded-reference: seconds must be a positive number, not '" << argv[2] << "'\n";
      return 2;
    }
  }
  // The simulator's own BLAS setting, so that both sides of the ratio run on one thread.
  static_cast<void>(LimitBlasThreads());
  // PETSc reads no options of ours: the arguments above are not handed to it.
  if (PetscInitializeNoArguments() != 0) {
    std::cerr << "kelvor3-banded-reference: PetscInitialize failed\n";
    return 1;
  }
  int code = 0;
  {
    const ErrorClass status = Run(path, seconds);
    if (status.hasErrors) code = Fail(status);
  }
  if (PetscFinalize() != 0) code = 1;
  return code;
}
