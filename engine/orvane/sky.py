"""Synthetic night-sky pictures: a fixed star field over a dark ground line, with moving lights.

Used for the live preview, the keyframes and the event clips, so the three always agree with the
track positions the engine reports.
"""

import io
import math
import random
import threading


def _pil():
    """Pillow, imported on first drawing so that start-up does not pay for it."""
    from PIL import Image, ImageChops, ImageDraw, ImageFilter
    return Image, ImageChops, ImageDraw, ImageFilter


# A few bright catalogue stars with their Hipparcos numbers and visual magnitudes, drawn where the
# overlay's projected stars say they are.
NAMED_STARS = (
    (32349, "Sirius", -1.46),
    (30438, "Canopus", -0.74),
    (24436, "Rigel", 0.13),
    (27989, "Betelgeuse", 0.42),
    (37279, "Procyon", 0.34),
    (21421, "Aldebaran", 0.86),
    (7588, "Achernar", 0.46),
)

# Ground outline in picture fractions (a hill line with a roof), closed along the bottom edge.
GROUND_POLYGON = [[0.0, 0.80], [0.12, 0.76], [0.25, 0.78], [0.38, 0.72], [0.46, 0.74], [0.52, 0.66],
                  [0.58, 0.66], [0.60, 0.74], [0.74, 0.77], [0.88, 0.73], [1.0, 0.75], [1.0, 1.0],
                  [0.0, 1.0]]
SKY_POLYGON = [[0.0, 0.0], [1.0, 0.0], [1.0, 0.72], [0.0, 0.72]]


class StarField:
    """The stars of one scene, in picture fractions, made from a seed."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.stars = []
        for _ in range(170):
            self.stars.append((rng.random(), rng.random() * 0.68, rng.uniform(1.5, 6.0)))
        self.named = []
        for index, (hip, name, mag) in enumerate(NAMED_STARS):
            x = 0.08 + 0.13 * index + rng.uniform(-0.03, 0.03)
            y = 0.10 + rng.uniform(0.0, 0.45)
            self.named.append({"hip": hip, "name": name, "mag": mag, "fx": x, "fy": y})


class SkyRenderer:
    """Renders frames of one scene at a fixed size; the static background is drawn once per size."""

    def __init__(self, width, height, seed=7):
        self.width = width
        self.height = height
        self.field = StarField(seed)
        self._backgrounds = {}
        self._lock = threading.Lock()

    def _background(self, width, height):
        Image, _, ImageDraw, _ = _pil()
        key = (width, height)
        with self._lock:
            cached = self._backgrounds.get(key)
        if cached is not None:
            return cached
        image = Image.new("RGB", (width, height), (4, 6, 16))
        draw = ImageDraw.Draw(image)
        # A faint glow towards the horizon.
        for row in range(height // 2, height):
            shade = int(18 * (row - height / 2) / (height / 2))
            draw.line([(0, row), (width, row)], fill=(4 + shade // 2, 6 + shade // 2, 16 + shade))
        scale = width / 1280.0
        for fx, fy, mag in self.field.stars:
            level = max(60, int(255 - mag * 32))
            radius = max(0.6, (6.2 - mag) * 0.35 * scale)
            x, y = fx * width, fy * height
            draw.ellipse([x - radius, y - radius, x + radius, y + radius], fill=(level, level, min(255, level + 10)))
        for star in self.field.named:
            x, y = star["fx"] * width, star["fy"] * height
            radius = max(1.2, (2.0 - star["mag"] * 0.5) * scale * 1.2)
            draw.ellipse([x - radius, y - radius, x + radius, y + radius], fill=(255, 250, 235))
        ground = [(px * width, py * height) for px, py in GROUND_POLYGON]
        draw.polygon(ground, fill=(10, 10, 12))
        # A lamp on the roof: the scene's fixed light.
        lamp_x, lamp_y = 0.55 * width, 0.655 * height
        lamp_r = max(1.5, 3.0 * scale)
        draw.ellipse([lamp_x - lamp_r, lamp_y - lamp_r, lamp_x + lamp_r, lamp_y + lamp_r], fill=(255, 200, 120))
        with self._lock:
            self._backgrounds[key] = image
        return image

    def _sprite(self, scale, brightness):
        Image, _, ImageDraw, ImageFilter = _pil()
        level = max(0, min(10, int(round(brightness * 10))))
        key = ("sprite", round(scale, 3), level)
        with self._lock:
            cached = self._backgrounds.get(key)
        if cached is not None:
            return cached
        radius = max(1.5, 5.0 * scale)
        size = int(radius * 6) | 1
        sprite = Image.new("RGB", (size, size), (0, 0, 0))
        draw = ImageDraw.Draw(sprite)
        c = size / 2.0
        value = int(255 * level / 10.0)
        draw.ellipse([c - radius, c - radius, c + radius, c + radius], fill=(value, value, value))
        sprite = sprite.filter(ImageFilter.GaussianBlur(max(1.0, 2.0 * scale)))
        core = max(1.0, 2.2 * scale)
        ImageDraw.Draw(sprite).ellipse([c - core, c - core, c + core, c + core],
                                       fill=(value, value, min(255, value + 20)))
        with self._lock:
            self._backgrounds[key] = sprite
        return sprite

    def star_positions(self):
        """The named stars in this renderer's pixel space, as overlay star items."""
        items = []
        for star in self.field.named:
            items.append({"hip": star["hip"], "name": star["name"], "mag": star["mag"],
                          "x": round(star["fx"] * self.width, 1), "y": round(star["fy"] * self.height, 1)})
        return items

    def render(self, lights, out_width=None, caption=None):
        """A frame with `lights` [(x, y, brightness 0..1)] in this renderer's pixel space."""
        _, ImageChops, ImageDraw, _ = _pil()
        width = self.width
        height = self.height
        if out_width and 16 <= out_width < width:
            height = max(9, int(round(height * out_width / float(width))))
            width = int(out_width)
        scale = width / float(self.width)
        image = self._background(width, height).copy()
        for x, y, brightness in lights or ():
            sprite = self._sprite(scale, brightness)
            half = sprite.size[0] // 2
            left, top = int(round(x * scale)) - half, int(round(y * scale)) - half
            box = (left, top, left + sprite.size[0], top + sprite.size[1])
            if box[2] <= 0 or box[3] <= 0 or box[0] >= width or box[1] >= height:
                continue
            region = image.crop(box)
            image.paste(ImageChops.add(region, sprite), box)
        if caption:
            ImageDraw.Draw(image).text((8, height - 16), caption, fill=(120, 130, 150))
        return image


def jpeg(image, quality=80):
    out = io.BytesIO()
    image.save(out, "JPEG", quality=quality)
    return out.getvalue()


def moving_light(progress, start, end, arc=0.0):
    """Position along a gentle arc from `start` to `end` at `progress` in 0..1."""
    x = start[0] + (end[0] - start[0]) * progress
    y = start[1] + (end[1] - start[1]) * progress - arc * math.sin(math.pi * progress)
    return x, y
