// Gives a TensorFlow Lite model the metadata that the vision library's image segmenter needs for
// a float image input (how to scale the pixels). The selfie segmentation model on npm carries none.
//
// Flatbuffer offsets only point forward, so the new model table, its longer `buffers` and
// `metadata` vectors and the metadata itself go in front of the untouched original bytes, and the
// new table's offsets reach into them.

/** Lays out flatbuffer objects front to back; a child is written after the parent that points to it. */
class Writer {
  constructor() {
    this.buf = Buffer.alloc(1 << 16);
    this.at = 0;
  }

  grow(n) {
    if (this.at + n <= this.buf.length) return;
    const next = Buffer.alloc(Math.max(this.buf.length * 2, this.at + n));
    this.buf.copy(next);
    this.buf = next;
  }

  align(n) {
    const pad = (n - (this.at % n)) % n;
    this.grow(pad);
    this.at += pad;
  }

  reserve(n, align = 4) {
    this.align(align);
    this.grow(n);
    const pos = this.at;
    this.at += n;
    return pos;
  }

  /** An offset at `slot` to `target`, which lies after it. */
  point(slot, target) {
    if (target <= slot) throw new Error('flatbuffer offsets point forward');
    this.buf.writeUInt32LE(target - slot, slot);
  }

  /**
   * A table with `count` fields, each given a 4-byte slot when `present[i]`; answers the table's
   * position and each present field's slot.
   */
  table(count, present) {
    const vtSize = 4 + 2 * count;
    const vt = this.reserve(vtSize, 2);
    const fields = present.map((p, i) => (p ? i : -1)).filter((i) => i >= 0);
    const tableSize = 4 + 4 * fields.length;
    const table = this.reserve(tableSize, 4);
    this.buf.writeUInt16LE(vtSize, vt);
    this.buf.writeUInt16LE(tableSize, vt + 2);
    const slots = {};
    fields.forEach((field, n) => {
      slots[field] = table + 4 + 4 * n;
      this.buf.writeUInt16LE(4 + 4 * n, vt + 4 + 2 * field);
    });
    this.buf.writeInt32LE(table - vt, table);
    return { table, slots };
  }

  string(text) {
    const bytes = Buffer.from(text, 'utf8');
    const pos = this.reserve(4 + bytes.length + 1, 4);
    this.buf.writeUInt32LE(bytes.length, pos);
    bytes.copy(this.buf, pos + 4);
    return pos;
  }

  floats(values) {
    const pos = this.reserve(4 + 4 * values.length, 4);
    this.buf.writeUInt32LE(values.length, pos);
    values.forEach((v, i) => this.buf.writeFloatLE(v, pos + 4 + 4 * i));
    return pos;
  }

  /** A vector of `n` offsets; answers its position and the slot of each element. */
  offsets(n) {
    const pos = this.reserve(4 + 4 * n, 4);
    this.buf.writeUInt32LE(n, pos);
    return { pos, slot: (i) => pos + 4 + 4 * i };
  }

  bytes(data, align) {
    // The length sits right before the aligned data.
    this.grow(align + 4);
    while ((this.at + 4) % align) this.at += 1;
    const pos = this.reserve(4 + data.length, 1);
    this.buf.writeUInt32LE(data.length, pos);
    data.copy(this.buf, pos + 4);
    return pos;
  }

  done() {
    return this.buf.subarray(0, this.at);
  }
}

/** The metadata of a one-input image model whose pixels become (value - mean) / std. */
export function imageInputMetadata({ name, mean, std }) {
  const w = new Writer();
  const root = w.reserve(8);
  w.buf.write('M001', root + 4, 'ascii');
  // ModelMetadata: name (0), subgraph_metadata (3).
  const model = w.table(8, [true, false, false, true]);
  w.point(root, model.table);
  w.point(model.slots[0], w.string(name));
  const subgraphs = w.offsets(1);
  w.point(model.slots[3], subgraphs.pos);
  // SubGraphMetadata: input_tensor_metadata (2).
  const subgraph = w.table(8, [false, false, true]);
  w.point(subgraphs.slot(0), subgraph.table);
  const inputs = w.offsets(1);
  w.point(subgraph.slots[2], inputs.pos);
  // TensorMetadata: name (0), content (3), process_units (4).
  const tensor = w.table(7, [true, false, false, true, true]);
  w.point(inputs.slot(0), tensor.table);
  w.point(tensor.slots[0], w.string('image'));
  // Content: content_properties_type (0) = ImageProperties, content_properties (1).
  const content = w.table(3, [true, true]);
  w.point(tensor.slots[3], content.table);
  w.buf.writeUInt8(2, content.slots[0]);
  // ImageProperties: color_space (0) = RGB.
  const image = w.table(2, [true]);
  w.point(content.slots[1], image.table);
  w.buf.writeUInt8(1, image.slots[0]);
  const units = w.offsets(1);
  w.point(tensor.slots[4], units.pos);
  // ProcessUnit: options_type (0) = NormalizationOptions, options (1).
  const unit = w.table(2, [true, true]);
  w.point(units.slot(0), unit.table);
  w.buf.writeUInt8(1, unit.slots[0]);
  const norm = w.table(2, [true, true]);
  w.point(unit.slots[1], norm.table);
  w.point(norm.slots[0], w.floats(mean));
  w.point(norm.slots[1], w.floats(std));
  return Buffer.from(w.done());
}

const u32 = (buf, pos) => buf.readUInt32LE(pos);

/** The field slots of a table in `buf`: field index -> absolute position, for present fields. */
function fieldsOf(buf, table) {
  const vt = table - buf.readInt32LE(table);
  const vtSize = buf.readUInt16LE(vt);
  const out = {};
  for (let i = 0; 4 + 2 * i < vtSize; i++) {
    const off = buf.readUInt16LE(vt + 4 + 2 * i);
    if (off) out[i] = table + off;
  }
  return out;
}

/** The model with `metadata` added under the name the metadata readers look for. */
export function withModelMetadata(model, metadata) {
  if (model.toString('ascii', 4, 8) !== 'TFL3') throw new Error('not a TensorFlow Lite model');
  const oldRoot = u32(model, 0);
  const old = fieldsOf(model, oldRoot);
  if (old[6] !== undefined && (() => {
    const vec = old[6] + u32(model, old[6]);
    for (let i = 0; i < u32(model, vec); i++) {
      const entry = vec + 4 + 4 * i + u32(model, vec + 4 + 4 * i);
      const nameAt = fieldsOf(model, entry)[0];
      const str = nameAt + u32(model, nameAt);
      if (model.toString('utf8', str + 4, str + 4 + u32(model, str)) === 'TFLITE_METADATA') return true;
    }
    return false;
  })()) return model;
  const vectorItems = (field) => {
    if (old[field] === undefined) return [];
    const vec = old[field] + u32(model, old[field]);
    return Array.from({ length: u32(model, vec) }, (_, i) => vec + 4 + 4 * i + u32(model, vec + 4 + 4 * i));
  };
  const oldBuffers = vectorItems(4);
  const oldMeta = vectorItems(6);

  // The prefix is built knowing only its own size at the end; old positions are patched after.
  const w = new Writer();
  const root = w.reserve(8);
  w.buf.write('TFL3', root + 4, 'ascii');
  const present = Array.from({ length: 8 }, (_, i) => i === 4 || i === 6 || old[i] !== undefined);
  const table = w.table(8, present);
  w.point(root, table.table);
  const oldLinks = [];
  for (const [field, slot] of Object.entries(table.slots)) {
    const f = Number(field);
    if (f === 4 || f === 6) continue;
    if (f === 0) w.buf.writeUInt32LE(u32(model, old[0]), slot);
    else oldLinks.push([slot, old[f] + u32(model, old[f])]);
  }
  const buffers = w.offsets(oldBuffers.length + 1);
  w.point(table.slots[4], buffers.pos);
  oldBuffers.forEach((target, i) => oldLinks.push([buffers.slot(i), target]));
  const metas = w.offsets(oldMeta.length + 1);
  w.point(table.slots[6], metas.pos);
  oldMeta.forEach((target, i) => oldLinks.push([metas.slot(i), target]));
  const buffer = w.table(3, [true]);
  w.point(buffers.slot(oldBuffers.length), buffer.table);
  const meta = w.table(2, [true, true]);
  w.point(metas.slot(oldMeta.length), meta.table);
  w.point(meta.slots[0], w.string('TFLITE_METADATA'));
  w.buf.writeUInt32LE(oldBuffers.length, meta.slots[1]);
  w.point(buffer.slots[0], w.bytes(metadata, 16));
  w.align(16);
  const prefix = Buffer.from(w.done());
  for (const [slot, target] of oldLinks) prefix.writeUInt32LE(prefix.length + target - slot, slot);
  return Buffer.concat([prefix, model]);
}
