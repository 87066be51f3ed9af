/*
 * Runs the inputs through the projection and gives its total as bare text, without
 * number_to_text's leading spaces.
 */
#include "main/amounts.h"

#include "console/format.h"
#include "main/projection.h"

namespace ira::main {

std::string amount_text(double amount) {
  std::string text = console::number_to_text(amount, 255, 2);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string total_text(const Inputs& inputs) {
  return amount_text(project(state_for(inputs)).TOTVAL);
}

}  // namespace ira::main
