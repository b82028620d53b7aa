# What the customer display showed, from the bytes its UART sent (one hexadecimal byte a line):
# four bytes a frame, two digits a byte (the nibble F a blank position), the fourth the check
# byte. Prints the totals in order on one line ("blank" for a frame that shows nothing), the
# middle of a long sale left out.
#   awk -f display_summary.awk BYTES
NF { b[n++] = toupper($1) }
END {
  frames = int(n / 4)
  for (f = 0; f < frames; f++) {
    shown = ""
    for (i = 0; i < 3; i++) {
      byte = b[f * 4 + i]
      for (j = 1; j <= 2; j++) {
        d = substr(byte, j, 1)
        if (d != "F") shown = shown d
      }
    }
    if (shown == "") {  # every position blank: the display shows nothing
      total[f] = "blank"
      continue
    }
    sub(/^0+/, "", shown)
    total[f] = shown == "" ? "0" : shown
  }
  line = ""
  for (f = 0; f < frames; f++) {
    if (frames > 12 && f == 5) {
      line = line ", ... (" frames - 10 " more) ..."
      f = frames - 6
      continue
    }
    line = line (line == "" ? "" : ", ") total[f]
  }
  printf "The customer display showed %d total%s, in order: %s\n", frames, frames == 1 ? "" : "s", line
}
