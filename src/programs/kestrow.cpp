#include "dialogue/dialogue.h"

int main() { KestrowRun(); }
