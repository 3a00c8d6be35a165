// The vector instruction level the processor-specific loops may use: what
// the processor has, asked once, under a cap that tests lower to run each
// loop's narrower paths on a processor that has the wider ones.
#pragma once

enum class CpuLevel { Plain, Avx2, Avx512 };

// The widest level this processor has (AVX2 with FMA; AVX-512 F and BW).
CpuLevel ProcessorCpuLevel() noexcept;

// The loops choose no path above `level` from now on (CpuLevel::Avx512
// lifts the cap). Returns the cap it replaces.
CpuLevel CapCpuLevel(CpuLevel level) noexcept;

// Whether a loop may take its path of `level`: the processor has it and
// the cap allows it.
bool CpuLevelAllowed(CpuLevel level) noexcept;
