// The system's screen picker: the capture the user chooses, or a rejection when there is no
// picker or the user refuses it.

type DisplayMedia = MediaDevices & { getDisplayMedia?: (options: unknown) => Promise<MediaStream> };

export function displayCapture(media: MediaDevices | null, options: Record<string, unknown>): Promise<MediaStream> {
  const devices = media as DisplayMedia | null;
  if (!devices?.getDisplayMedia) return Promise.reject(new Error('Screen capture is not available'));
  return devices.getDisplayMedia(options);
}
