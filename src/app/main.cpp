#include "app/run.hpp"

int main(int argc, char** argv) { return tovanel::run(argc, argv); }
