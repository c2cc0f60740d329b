// ivra-pictures: draws the installer's screens, from scripted runs on the
// headless platform, through a PC text-mode font into PNG files.
//   ivra-pictures FONT FOLDER
// FONT is an 8x16 PSF font with the code page 437 glyphs; FOLDER gets
// waiting.png, title.png, question.png, hook.png, success.png and abort.png.

#include <cstdio>
#include <exception>
#include <string>

#include "tools/pictures/png_file.hpp"
#include "tools/pictures/psf_font.hpp"
#include "tools/pictures/screens.hpp"
#include "tools/pictures/text_image.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ivra-pictures FONT FOLDER\n");
    return 2;
  }
  try {
    const auto font = ivra::pictures::PsfFont::load(argv[1]);
    for (const auto& [name, screen] : ivra::pictures::readme_screens()) {
      const std::string path = std::string(argv[2]) + "/" + name + ".png";
      const auto image = ivra::pictures::render(screen, font);
      ivra::pictures::write_png(path, image);
      std::printf("%s: %dx%d\n", path.c_str(), image.width, image.height);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ivra-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
