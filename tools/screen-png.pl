#!/usr/bin/perl
# Draws an 80x25 terminal screen captured by `tmux capture-pane -p -e -N` as
# a PC's text mode shows it: 720x400 pixels, cells of 9x16 with the glyphs of
# an 8x16 console font (PSF, as the Linux console loads it, gzipped or not),
# the ninth column blank but for the line-drawing characters, which carry
# their eighth column on into it so that lines join; the 16 PC colours, the
# terminal's default colours as light grey on black; with --cursor X,Y (from
# 0) the text mode's cursor, the cell's last two pixel rows in its colour.
# Each font named is looked in for a character in turn; a character none of
# them has fails.
#   screen-png.pl [--cursor X,Y] DUMP OUT.png FONT...
use strict;
use warnings;
use Compress::Zlib qw(compress crc32);
use IO::Uncompress::Gunzip qw(gunzip $GunzipError);

my ($cursorX, $cursorY) = (-1, -1);
if (@ARGV && $ARGV[0] eq '--cursor') {
  shift @ARGV;
  (shift(@ARGV) // '') =~ /^(\d+),(\d+)$/ or die "screen-png: --cursor takes X,Y\n";
  ($cursorX, $cursorY) = ($1, $2);
}
@ARGV >= 3 or die "usage: screen-png.pl [--cursor X,Y] DUMP OUT.png FONT...\n";
my ($dump, $out, @fontFiles) = @ARGV;
my ($columns, $rows, $cellWidth, $cellHeight) = (80, 25, 9, 16);

# A font: its glyph bitmaps (16 bytes each, one per pixel row, the leftmost
# pixel in the high bit) and which glyph shows each character.
sub loadFont {
  my ($file) = @_;
  my $data;
  gunzip($file => \$data) or die "screen-png: cannot read $file: $GunzipError\n";
  my ($count, $height, $size, $offset, $hasTable, $version);
  if (substr($data, 0, 2) eq "\x36\x04") {
    my ($mode, $charsize) = unpack('x2 C C', $data);
    ($count, $height, $size, $offset, $hasTable, $version) = (($mode & 1) ? 512 : 256, $charsize, $charsize, 4, $mode & 6, 1);
  } elsif (substr($data, 0, 4) eq "\x72\xb5\x4a\x86") {
    my ($headerSize, $flags, $length, $charsize, $h, $w) = unpack('x8 V V V V V V', $data);
    die "screen-png: $file is $w pixels wide, not 8\n" unless $w == 8;
    ($count, $height, $size, $offset, $hasTable, $version) = ($length, $h, $charsize, $headerSize, $flags & 1, 2);
  } else {
    die "screen-png: $file is no PSF console font\n";
  }
  die "screen-png: $file is $height pixels high, not $cellHeight\n" unless $height == $cellHeight;
  die "screen-png: $file has no table of the characters its glyphs show\n" unless $hasTable;
  my @glyphs = map { [unpack('C*', substr($data, $offset + $_ * $size, $height))] } 0 .. $count - 1;
  my %shows;
  my $table = substr($data, $offset + $count * $size);
  if ($version == 1) {
    my @codes = unpack('v*', $table);
    my ($glyph, $inSequence) = (0, 0);
    for my $code (@codes) {
      if ($code == 0xFFFF) { ++$glyph; $inSequence = 0; last if $glyph >= $count; }
      elsif ($code == 0xFFFE) { $inSequence = 1 }
      elsif (!$inSequence) { $shows{chr $code} //= $glyph }
    }
  } else {
    my @entries = split /\xFF/, $table, -1;
    for my $glyph (0 .. $count - 1) {
      my ($single) = split /\xFE/, $entries[$glyph] // '', 2;
      utf8::decode($single);
      $shows{$_} //= $glyph for split //, $single;
    }
  }
  return { glyphs => \@glyphs, shows => \%shows };
}
my @fonts = map { loadFont($_) } @fontFiles;

# The line-drawing characters of code page 437 (0xC0 to 0xDF), whose eighth
# pixel column the screen repeats in the ninth.
my %joins = map { $_ => 1 } split //, "\x{2514}\x{2534}\x{252C}\x{251C}\x{2500}\x{253C}\x{255E}\x{255F}"
  . "\x{255A}\x{2554}\x{2569}\x{2566}\x{2560}\x{2550}\x{256C}\x{2567}\x{2568}\x{2564}\x{2565}\x{2559}"
  . "\x{2558}\x{2552}\x{2553}\x{256B}\x{256A}\x{2518}\x{250C}\x{2588}\x{2584}\x{258C}\x{2590}\x{2580}";

# The PC palette in ANSI order (red and blue swapped from the PC's numbering).
my @palette = qw(000000 aa0000 00aa00 aa5500 0000aa aa00aa 00aaaa aaaaaa
                 555555 ff5555 55ff55 ffff55 5555ff ff55ff 55ffff ffffff);
my ($defaultFg, $defaultBg) = (7, 0);

open my $in, '<:encoding(UTF-8)', $dump or die "screen-png: cannot read $dump\n";
my @screen;
my ($fg, $bg) = ($defaultFg, $defaultBg);  # tmux carries colours from one line to the next
while (my $line = <$in>) {
  chomp $line;
  my @cells;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @codes = split /;/, ($1 eq '' ? '0' : $1);
      while (@codes) {
        my $c = shift @codes;
        if ($c == 0) { ($fg, $bg) = ($defaultFg, $defaultBg) }
        elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 }
        elsif ($c >= 90 && $c <= 97) { $fg = $c - 90 + 8 }
        elsif ($c == 39) { $fg = $defaultFg }
        elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 }
        elsif ($c >= 100 && $c <= 107) { $bg = $c - 100 + 8 }
        elsif ($c == 49) { $bg = $defaultBg }
        elsif (($c == 38 || $c == 48) && @codes >= 2 && $codes[0] == 5) {
          shift @codes;
          my $n = shift @codes;
          $n = $n < 16 ? $n : $c == 38 ? $defaultFg : $defaultBg;
          if ($c == 38) { $fg = $n } else { $bg = $n }
        }
      }
    } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
    } else {
      push @cells, [substr($line, 0, 1, ''), $fg, $bg];
    }
  }
  push @cells, [' ', $defaultFg, $defaultBg] while @cells < $columns;
  push @screen, [@cells[0 .. $columns - 1]];
  last if @screen == $rows;
}
push @screen, [map { [' ', $defaultFg, $defaultBg] } 1 .. $columns] while @screen < $rows;

# Three bytes per pixel (red, green, blue), each row led by its filter byte 0.
my @rgb = map { pack('H6', $_) } @palette;
my $pixels = '';
for my $r (0 .. $rows - 1) {
  my @bits;
  for my $c (0 .. $columns - 1) {
    my ($ch, $f, $b) = @{$screen[$r][$c]};
    my ($font) = grep { exists $_->{shows}{$ch} } @fonts;
    die sprintf("screen-png: no font given has the character U+%04X\n", ord $ch) unless $font;
    push @bits, [$font->{glyphs}[$font->{shows}{$ch}], $f, $b, $joins{$ch}, $r == $cursorY && $c == $cursorX];
  }
  for my $y (0 .. $cellHeight - 1) {
    my $line = "\0";
    for my $cell (@bits) {
      my ($glyph, $f, $b, $join, $cursor) = @$cell;
      my $byte = $cursor && $y >= $cellHeight - 2 ? 0xFF : $glyph->[$y];
      $line .= join '', map { $rgb[($byte >> (7 - $_)) & 1 ? $f : $b] } 0 .. 7;
      $line .= $rgb[($join || $cursor) && ($byte & 1) ? $f : $b];
    }
    $pixels .= $line;
  }
}

sub chunk { my ($type, $body) = @_; pack('N', length $body) . $type . $body . pack('N', crc32($type . $body)) }
open my $png, '>:raw', $out or die "screen-png: cannot write $out\n";
print $png "\x89PNG\r\n\x1a\n",
  chunk('IHDR', pack('NNCCCCC', $columns * $cellWidth, $rows * $cellHeight, 8, 2, 0, 0, 0)),
  chunk('IDAT', compress($pixels, 9)),
  chunk('IEND', '');
close $png or die "screen-png: cannot write $out\n";
