/* The TextAttribute: the attribute byte of a ScreenCell on the PC text screen. Every value of
   the byte is a valid attribute. C99; usable from C++. */
#ifndef XBNATIVE_ATTRIBUTE_H
#define XBNATIVE_ATTRIBUTE_H

enum {
    TEXT_ATTR_FORE_BLUE = 0x01,
    TEXT_ATTR_FORE_GREEN = 0x02,
    TEXT_ATTR_FORE_RED = 0x04,
    TEXT_ATTR_INTENSITY = 0x08,
    TEXT_ATTR_BACK_BLUE = 0x10,
    TEXT_ATTR_BACK_GREEN = 0x20,
    TEXT_ATTR_BACK_RED = 0x40,
    TEXT_ATTR_BLINK = 0x80,
    TEXT_ATTR_FORE = 0x07,   /* the foreground colour number, blue in bit 0 */
    TEXT_ATTR_BACK_SHIFT = 4 /* the background colour number, shifted down by this */
};

#endif
