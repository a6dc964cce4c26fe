#!/usr/bin/perl
# Reads an 8-bit RGB or RGBA PNG (as a browser's screenshot writes it) and
# answers questions about its pixels, one answer line each (several questions
# in one call are separated by ","):
#   png.pl FILE size                    -> "WIDTH HEIGHT"
#   png.pl FILE count X0 Y0 X1 Y1 COLOR -> pixels of the box near COLOR (rrggbb)
#   png.pl FILE span Y0 Y1 COLOR        -> "LEFT RIGHT" x of the pixels near COLOR in rows Y0..Y1, or "none"
#   png.pl FILE gaps Y0 Y1 COLOR        -> pixel columns between the first and last pixel near
#                                          COLOR in rows Y0..Y1 that have none
#   png.pl FILE right                   -> x of the rightmost pixel that is not black, or -1
use strict;
use warnings;
use Compress::Zlib;

my ($file, @questions) = @ARGV;
open my $in, '<:raw', $file or die "cannot read $file";
local $/;
my $png = <$in>;
substr($png, 0, 8) eq "\x89PNG\r\n\x1a\n" or die "$file: not a PNG";
my ($pos, $data, $width, $height, $type) = (8, '');
while ($pos < length $png) {
  my ($length, $kind) = unpack 'N A4', substr($png, $pos, 8);
  my $body = substr($png, $pos + 8, $length);
  if ($kind eq 'IHDR') {
    my ($depth, $interlace);
    ($width, $height, $depth, $type, undef, undef, $interlace) = unpack 'N N C C C C C', $body;
    die "$file: only 8-bit RGB(A), not interlaced" unless $depth == 8 && ($type == 2 || $type == 6) && !$interlace;
  }
  $data .= $body if $kind eq 'IDAT';
  $pos += 12 + $length;
}
my $raw = uncompress($data) // die "$file: bad image data";
my $bpp = $type == 6 ? 4 : 3;
my $stride = $width * $bpp;
my (@rows, @previous);
@previous = (0) x $stride;
for my $y (0 .. $height - 1) {
  my $filter = ord substr($raw, $y * ($stride + 1), 1);
  my @line = unpack 'C*', substr($raw, $y * ($stride + 1) + 1, $stride);
  for my $i (0 .. $stride - 1) {
    my $a = $i >= $bpp ? $line[$i - $bpp] : 0;
    my $b = $previous[$i];
    my $c = $i >= $bpp ? $previous[$i - $bpp] : 0;
    my $add = $filter == 1 ? $a : $filter == 2 ? $b : $filter == 3 ? int(($a + $b) / 2)
            : $filter == 4 ? do { my $p = $a + $b - $c; my ($pa, $pb, $pc) = (abs($p - $a), abs($p - $b), abs($p - $c));
                                  $pa <= $pb && $pa <= $pc ? $a : $pb <= $pc ? $b : $c } : 0;
    $line[$i] = ($line[$i] + $add) & 255;
  }
  push @rows, [@line];
  @previous = @line;
}
sub pixel { my ($x, $y) = @_; my $r = $rows[$y]; return @$r[$x * $bpp .. $x * $bpp + 2]; }
# Near a colour: every channel within 40 of it (antialiased edges are not counted).
sub near {
  my ($x, $y, $hex) = @_;
  my @want = map { hex } unpack '(A2)3', $hex;
  my @got = pixel($x, $y);
  for (0 .. 2) { return 0 if abs($got[$_] - $want[$_]) > 40 }
  return 1;
}
my @asked = (join(' ', @questions) =~ /([^,]+)/g);
for my $one (@asked) {
  my ($question, @args) = split ' ', $one;
  if ($question eq 'size') {
    print "$width $height\n";
  } elsif ($question eq 'count') {
    my ($x0, $y0, $x1, $y1, $hex) = @args;
    my $count = 0;
    for my $y ($y0 .. $y1) { for my $x ($x0 .. $x1) { $count += near($x, $y, $hex) } }
    print "$count\n";
  } elsif ($question eq 'span') {
    my ($y0, $y1, $hex) = @args;
    my ($left, $right);
    for my $y ($y0 .. $y1) {
      for my $x (0 .. $width - 1) {
        next unless near($x, $y, $hex);
        $left = $x if !defined $left || $x < $left;
        $right = $x if !defined $right || $x > $right;
      }
    }
    print defined $left ? "$left $right\n" : "none\n";
  } elsif ($question eq 'gaps') {
    my ($y0, $y1, $hex) = @args;
    my @has;
    for my $x (0 .. $width - 1) { for my $y ($y0 .. $y1) { if (near($x, $y, $hex)) { $has[$x] = 1; last } } }
    my @columns = grep { $has[$_] } 0 .. $width - 1;
    my $gaps = 0;
    if (@columns) { for my $x ($columns[0] .. $columns[-1]) { $gaps++ unless $has[$x] } }
    print "$gaps\n";
  } elsif ($question eq 'right') {
    my $right = -1;
    for my $y (0 .. $height - 1) {
      for my $x (reverse 0 .. $width - 1) {
        my @p = pixel($x, $y);
        if ($p[0] + $p[1] + $p[2] > 30) { $right = $x if $x > $right; last }
      }
    }
    print "$right\n";
  } else {
    die "unknown question $question";
  }
}
