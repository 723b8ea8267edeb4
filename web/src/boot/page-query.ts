// The page's query parameters other than the window kind, read once at load.

export interface PageQuery {
  targetUserId: string | null;
  title: string | null;
  name: string | null;
  color: string | null;
  buzz: boolean;
  buzzFrom: string | null;
  buzzUser: string | null;
  giftKind: string;
  tier: string;
  bal: string;
  room: string;
  crown: string;
  subTier: string;
  mode: string | null;
  invitationId: string | null;
  channelId: string | null;
  channelName: string | null;
  inviterUsername: string | null;
  avatar: string;
  start: boolean;
}

export function readPageQuery(search: string | URLSearchParams): PageQuery {
  const query = typeof search === 'string' ? new URLSearchParams(search) : search;
  const get = (name: string): string | null => query.get(name);
  const orEmpty = (name: string): string => query.get(name) ?? '';
  return {
    targetUserId: get('targetUserId'),
    title: get('title'),
    name: get('name'),
    color: get('color'),
    buzz: get('buzz') === '1',
    buzzFrom: get('buzzFrom'),
    buzzUser: get('buzzUser'),
    giftKind: get('giftKind') || 'color',
    tier: orEmpty('tier'),
    bal: get('bal') || '0',
    room: orEmpty('room'),
    crown: orEmpty('crown'),
    subTier: orEmpty('subTier'),
    mode: get('mode'),
    invitationId: get('invitationId'),
    channelId: get('channelId'),
    channelName: get('channelName'),
    inviterUsername: get('inviterUsername'),
    avatar: orEmpty('avatar'),
    start: get('start') === '1',
  };
}
