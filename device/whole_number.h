#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace quarn {

// A decimal whole number read from the start of a text, and what follows it.
template <std::integral Number>
struct WholeNumber {
  enum class Status { Ok, NoDigits, OutOfRange };
  Status status = Status::NoDigits;
  Number value{};         // set when Ok
  std::string_view rest;  // the text after the digits; all of it when NoDigits
  bool negative = false;  // the digits had a minus sign (tells which end OutOfRange is)
};

// The decimal digits at the start of text, with a leading minus sign for a
// signed Number only. Nothing else is taken: no blanks, no plus sign, no
// base prefix; a caller that allows them strips them first.
template <std::integral Number>
WholeNumber<Number> LeadingWholeNumber(std::string_view text) {
  WholeNumber<Number> number;
  number.rest = text;
  const char* const first = text.data();
  const char* const last = first + text.size();
  Number value{};
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::invalid_argument) return number;
  number.status = error == std::errc() ? WholeNumber<Number>::Status::Ok
                                       : WholeNumber<Number>::Status::OutOfRange;
  if (error == std::errc()) number.value = value;
  number.negative = first != last && *first == '-';
  number.rest = text.substr(static_cast<std::size_t>(end - first));
  return number;
}

// text as a decimal whole number and nothing else, within Number's range.
template <std::integral Number>
std::optional<Number> ParseWholeNumber(std::string_view text) {
  const WholeNumber<Number> number = LeadingWholeNumber<Number>(text);
  if (number.status != WholeNumber<Number>::Status::Ok || !number.rest.empty()) return std::nullopt;
  return number.value;
}

}  // namespace quarn
