#include <iostream>

#include "app/App.h"

int main(int argc, char** argv) {
    pillars::App app(std::cout, std::cerr);
    return app.run(argc, argv);
}
