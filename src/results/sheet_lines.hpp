// The lines of the score sheet, shared by the result screen and the printed
// report. Every label is 47 characters, so its ": " lands in column 48 and the
// value in column 50.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/run_state.hpp"

namespace mvz::results {

inline constexpr std::string_view NameLabel = "       Nome  do  Candidato : ";
inline constexpr std::string_view ValueColon = ": ";
inline constexpr std::string_view PercentLabel = "                            Porcentagem        : ";
inline constexpr std::string_view RankLabel = "                            Posicao no Ranking ";
inline constexpr std::string_view CountLabel = "                            Total Candidatos   : ";
inline constexpr std::string_view CountTrailer = "     ";
// A fixed text: no value is ever written on this line.
inline constexpr std::string_view FixedPercentLine = "                            Porcentagem        : XXX ";

// One block of three lines: label, ": " and score; the maximum line; the
// percentage line.
struct SheetBlock {
  std::string_view label;
  Colour labelColour;
  std::int16_t RunState::*score;
  std::string_view maximumLine;
  double RunState::*percent;
  Colour detailColour;  // of the maximum line and the percentage line
};

inline constexpr std::array<SheetBlock, 5> SheetBlocks{{
    {"                            Parte Logica       ", Colour::LightRed, &RunState::logicScore,
     "                            Total possivel     : 48", &RunState::logicPercent, Colour::LightGrey},
    {"                            Parte Raciocinio   ", Colour::LightCyan, &RunState::reasoningScore,
     "                            Total Possivel     : 39", &RunState::reasoningPercent, Colour::LightGrey},
    {"                            Parte Memoria      ", Colour::Yellow, &RunState::memoryScore,
     "                            Total possivel     : 7", &RunState::memoryPercent, Colour::LightGrey},
    {"                            Parte Conhecimento ", Colour::Green, &RunState::knowledgeScore,
     "                            Total Possivel     : 20", &RunState::knowledgePercent, Colour::LightGrey},
    {"                            Soma  Total        ", Colour::LightCyan, &RunState::totalScore,
     "                            Total Possivel     : 114", &RunState::totalPercent, Colour::White},
}};

inline constexpr std::size_t ValueColonColumn = 48;

static_assert(RankLabel.size() == ValueColonColumn - 1);
static_assert(PercentLabel.substr(ValueColonColumn - 1, 2) == ValueColon);
static_assert(CountLabel.substr(ValueColonColumn - 1, 2) == ValueColon);
static_assert(FixedPercentLine.substr(ValueColonColumn - 1, 2) == ValueColon);
static_assert([] {
  for (const SheetBlock& block : SheetBlocks) {
    if (block.label.size() != ValueColonColumn - 1) return false;
    if (block.maximumLine.substr(ValueColonColumn - 1, 2) != ValueColon) return false;
  }
  return true;
}());

}  // namespace mvz::results
