// The browser has no stb library to link, as the desktop has: the two parts of stb the front
// end uses (TrueType for the font, PNG writing for screenshots) are compiled here.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
